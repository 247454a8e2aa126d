/*
 * Pins the byte format of ByteBuffer and how it reports misuse. A default-constructed buffer
 * writes, and one constructed from bytes reads. Integers are stored low byte first, float and
 * double high byte first; strings carry a 2-byte count, byte arrays and buffers a 4-byte one. The
 * bytes hold no type marks, so reads have to follow the order of the writes.
 */
#include "data/byte_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One write on a fresh buffer and the complete bytes it must leave. The function member lets calls
// with different argument types share one table.
struct LayoutCase {
  const char* what;
  std::function<void(ByteBuffer&)> write;
  Bytes expected;
};

TEST(ByteBufferLayout, WritesExactBytes) {
  const LayoutCase cases[] = {
      {"byte", [](ByteBuffer& b) { b.WriteByte(0xAB); }, {0xAB}},
      {"short", [](ByteBuffer& b) { b.WriteShort(0xBEEF); }, {0xEF, 0xBE}},
      {"int 1", [](ByteBuffer& b) { b.WriteInt(1); }, {0x01, 0x00, 0x00, 0x00}},
      {"int -2", [](ByteBuffer& b) { b.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"long", [](ByteBuffer& b) { b.WriteLong(0x0102030405060708); }, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"float 1.0 big-endian", [](ByteBuffer& b) { b.WriteFloat(1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
      {"double 1.0 big-endian", [](ByteBuffer& b) { b.WriteDouble(1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"empty string", [](ByteBuffer& b) { b.WriteString(""); }, {0x00, 0x00}},
      {"utf-8 string counts bytes",
       [](ByteBuffer& b) { b.WriteString("\xE4\xB8\xAD"); },
       {0x03, 0x00, 0xE4, 0xB8, 0xAD}},
      {"bytes",
       [](ByteBuffer& b) {
         b.WriteBytes(Bytes{9, 8});
       },
       {0x02, 0x00, 0x00, 0x00, 9, 8}},
      {"buffer", [](ByteBuffer& b) { b.WriteBuffer("ab"); }, {0x02, 0x00, 0x00, 0x00, 'a', 'b'}},
  };
  for (const auto& c : cases) {
    ByteBuffer b;
    c.write(b);
    EXPECT_EQ(b.ToBytes(), c.expected) << c.what;
  }
}

TEST(ByteBufferLayout, ReadsBackWhatWasWritten) {
  ByteBuffer w;
  w.WriteByte(200);
  w.WriteShort(0xFFFF);  // written unsigned, read signed
  w.WriteInt(-123456);
  w.WriteLong(-9000000000LL);
  w.WriteFloat(-2.5f);
  w.WriteDouble(3.25);
  w.WriteString("héllo");
  w.WriteBytes(Bytes{1, 2, 3});
  // The length is passed because construction from the bare literal would stop at the embedded
  // zero byte. The round trip shows that the count, not a terminator, ends the data.
  w.WriteBuffer(std::string("x\0y", 3));

  ByteBuffer r(w.ToBytes());
  EXPECT_EQ(r.ReadByte(), 200);
  EXPECT_EQ(r.ReadShort(), -1);
  EXPECT_EQ(r.ReadInt(), -123456);
  EXPECT_EQ(r.ReadLong(), -9000000000LL);
  EXPECT_EQ(r.ReadFloat(), -2.5f);
  EXPECT_EQ(r.ReadDouble(), 3.25);
  EXPECT_EQ(r.ReadString(), "héllo");
  EXPECT_EQ(r.ReadBytes(), (Bytes{1, 2, 3}));
  EXPECT_EQ(r.ReadBuffer(), std::string("x\0y", 3));
  // Everything has been consumed, so even a single byte is too much to ask for.
  EXPECT_THROW(r.ReadByte(), ByteBufferError);
}

TEST(ByteBufferStrings, LengthLimits) {
  // 40000 bytes still write with an unsigned count, but the signed read sees a negative length.
  ByteBuffer w;
  // 40000 is 0x9C40, stored as 40 9C. Read as a signed 16-bit count it becomes 40000 - 65536 =
  // -25536.
  w.WriteString(std::string(40000, 'a'));
  Bytes bytes = w.ToBytes();
  ASSERT_EQ(bytes.size(), 40002u);
  EXPECT_EQ(bytes[0], 0x40);
  EXPECT_EQ(bytes[1], 0x9C);
  ByteBuffer r(bytes);
  EXPECT_THROW(r.ReadString(), ByteBufferError);

  ByteBuffer max;
  // 65535 is the largest length a 2-byte count can hold, giving 2 + 65535 bytes.
  max.WriteString(std::string(65535, 'b'));
  EXPECT_EQ(max.ToBytes().size(), 65537u);

  // One byte more cannot be described by the 2-byte count: nothing may be written.
  ByteBuffer over;
  // This byte lets the last check show that the failed write neither added a partial count nor
  // disturbed earlier data.
  over.WriteByte(7);
  try {
    over.WriteString(std::string(65536, 'c'));
    ADD_FAILURE() << "a 65536-byte text must not write";
  } catch (const ByteBufferError& e) {
    EXPECT_NE(std::string(e.what()).find("65536"), std::string::npos) << e.what();
  }
  EXPECT_EQ(over.ToBytes(), (Bytes{7}));
}

TEST(ByteBufferErrors, MisuseRaisesAndConsumesNothing) {
  ByteBuffer r(Bytes{1, 0, 0});
  EXPECT_THROW(r.ReadInt(), ByteBufferError);  // 3 bytes left
  EXPECT_EQ(r.ReadShort(), 1);                 // the failed read took nothing
  EXPECT_THROW(r.WriteByte(1), ByteBufferError);
  EXPECT_THROW(r.ToBytes(), ByteBufferError);

  // The count promises 5 bytes but 2 follow.
  ByteBuffer truncated(Bytes{5, 0, 'a', 'b'});
  EXPECT_THROW(truncated.ReadString(), ByteBufferError);
  // Four 0xFF bytes read as a length of -1, which must be refused before it is used as a size.
  ByteBuffer negative(Bytes{0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_THROW(negative.ReadBytes(), ByteBufferError);

  ByteBuffer w;
  EXPECT_THROW(w.ReadByte(), ByteBufferError);
  w.WriteByte(1);
  // Closing ends writing, flushing and taking the bytes, even though data was written before.
  w.Close();
  EXPECT_THROW(w.WriteByte(1), ByteBufferError);
  EXPECT_THROW(w.ToBytes(), ByteBufferError);
  EXPECT_THROW(w.Flush(), ByteBufferError);
}

TEST(ByteBufferModes, NoneGivesWriteMode) {
  // The cast selects the pointer constructor. A null pointer gives an empty write buffer, a
  // pointer to bytes a read buffer.
  ByteBuffer w(static_cast<const Bytes*>(nullptr));
  EXPECT_FALSE(w.reading());
  w.WriteByte(1);
  Bytes src{4};
  ByteBuffer r(&src);
  EXPECT_TRUE(r.reading());
  EXPECT_EQ(r.ReadByte(), 4);
}

}  // namespace
