/*
 * Appends typed values to a byte vector, or takes them off again at a cursor. Writers pass
 * CheckWrite and then append through Put; fixed-size readers go through Take, which checks with
 * Need, copies, and then advances pos_. The length-prefixed readers look at the count first and
 * move pos_ only once the whole record is known to be present. closed_ is tested before reading_,
 * so a closed buffer reports that it is closed whatever its mode.
 */
#include "data/byte_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Put and Take copy values straight from and to memory, so the host's byte order becomes the
// message's byte order. On a big-endian host both the integers and the reversed floats would come
// out swapped.
static_assert(std::endian::native == std::endian::little, "the byte layouts assume a little-endian host");

namespace {
std::string Prefixed(const char* op, std::string_view what) {
  return std::string("ByteBuffer.") + op + ": " + std::string(what);
}
}  // namespace

ByteBuffer::ByteBuffer() = default;
// Even an empty vector gives read mode; the first read then fails as past the end.
ByteBuffer::ByteBuffer(std::vector<uint8_t> data) : data_(std::move(data)), reading_(true) {}
ByteBuffer::ByteBuffer(const std::vector<uint8_t>* data) {
  if (data != nullptr) {
    // Copies the bytes, so the caller's vector may change or go away afterwards.
    data_ = *data;
    reading_ = true;
  }
}

void ByteBuffer::CheckWrite(const char* op) const {
  if (closed_) throw ByteBufferError(Prefixed(op, "the buffer is closed"));
  if (reading_) throw ByteBufferError(Prefixed(op, "the buffer is in read mode"));
}

void ByteBuffer::Need(const char* op, size_t n) const {
  if (closed_) throw ByteBufferError(Prefixed(op, "the buffer is closed"));
  if (!reading_) throw ByteBufferError(Prefixed(op, "the buffer is in write mode"));
  // pos_ never exceeds the size, so the subtraction cannot wrap, whereas pos_ + n could overflow
  // for a huge n. With 10 bytes and pos_ at 8, asking for 4 compares 2 < 4 and throws.
  if (data_.size() - pos_ < n) {
    throw ByteBufferError(Prefixed(op, "read past the end (" + std::to_string(n) + " bytes wanted, " +
                                           std::to_string(data_.size() - pos_) + " left)"));
  }
}

void ByteBuffer::Put(const void* p, size_t n, bool reversed) {
  auto* b = static_cast<const uint8_t*>(p);
  size_t at = data_.size();
  data_.insert(data_.end(), b, b + n);
  // Reverses only the bytes just added. 1.0f lies in memory as 00 00 80 3F and is stored as 3F 80
  // 00 00.
  if (reversed) std::reverse(data_.begin() + static_cast<std::ptrdiff_t>(at), data_.end());
}

void ByteBuffer::Take(const char* op, void* p, size_t n, bool reversed) {
  Need(op, n);
  std::memcpy(p, data_.data() + pos_, n);
  if (reversed) std::reverse(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
  pos_ += n;
}

void ByteBuffer::WriteByte(uint8_t v) {
  CheckWrite("WriteByte");
  Put(&v, 1, false);
}
// Takes an unsigned value while ReadShort returns a signed one: 65535 is read back as -1.
void ByteBuffer::WriteShort(uint16_t v) {
  CheckWrite("WriteShort");
  Put(&v, 2, false);
}
void ByteBuffer::WriteInt(int32_t v) {
  CheckWrite("WriteInt");
  Put(&v, 4, false);
}
void ByteBuffer::WriteLong(int64_t v) {
  CheckWrite("WriteLong");
  Put(&v, 8, false);
}
void ByteBuffer::WriteFloat(float v) {
  CheckWrite("WriteFloat");
  Put(&v, 4, true);
}
void ByteBuffer::WriteDouble(double v) {
  CheckWrite("WriteDouble");
  Put(&v, 8, true);
}

void ByteBuffer::WriteString(std::string_view s) {
  CheckWrite("WriteString");
  if (s.size() > 0xFFFF) {
    throw ByteBufferError(Prefixed("WriteString", "text of " + std::to_string(s.size()) +
                                                      " bytes does not fit the 2-byte length (at most 65535)"));
  }
  auto n = static_cast<uint16_t>(s.size());
  Put(&n, 2, false);
  Put(s.data(), s.size(), false);
}

void ByteBuffer::WriteBytes(std::span<const uint8_t> bytes) {
  CheckWrite("WriteBytes");
  if (bytes.size() > 0x7FFFFFFF) throw ByteBufferError(Prefixed("WriteBytes", "more than 2147483647 bytes"));
  auto n = static_cast<int32_t>(bytes.size());
  Put(&n, 4, false);
  Put(bytes.data(), bytes.size(), false);
}

void ByteBuffer::WriteBuffer(std::string_view bytes) {
  // Errors raised on this path name WriteBytes, not WriteBuffer.
  WriteBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

uint8_t ByteBuffer::ReadByte() {
  uint8_t v;
  Take("ReadByte", &v, 1, false);
  return v;
}
int16_t ByteBuffer::ReadShort() {
  int16_t v;
  Take("ReadShort", &v, 2, false);
  return v;
}
int32_t ByteBuffer::ReadInt() {
  int32_t v;
  Take("ReadInt", &v, 4, false);
  return v;
}
int64_t ByteBuffer::ReadLong() {
  int64_t v;
  Take("ReadLong", &v, 8, false);
  return v;
}
float ByteBuffer::ReadFloat() {
  float v;
  Take("ReadFloat", &v, 4, true);
  return v;
}
double ByteBuffer::ReadDouble() {
  double v;
  Take("ReadDouble", &v, 8, true);
  return v;
}

std::string ByteBuffer::ReadString() {
  Need("ReadString", 2);
  int16_t n;
  std::memcpy(&n, data_.data() + pos_, 2);
  // Has to come before the cast to size_t, which would turn -1 into an enormous length.
  if (n < 0) throw ByteBufferError(Prefixed("ReadString", "negative length " + std::to_string(n)));
  // pos_ still stands at the prefix, so the 2 prefix bytes are counted again. A length of 5 with 3
  // text bytes left asks for 7 of 5 and throws, leaving the cursor at the prefix.
  Need("ReadString", 2 + static_cast<size_t>(n));
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_ + 2), static_cast<size_t>(n));
  pos_ += 2 + static_cast<size_t>(n);
  return s;
}

std::vector<uint8_t> ByteBuffer::ReadBytes() {
  Need("ReadBytes", 4);
  int32_t n;
  std::memcpy(&n, data_.data() + pos_, 4);
  if (n < 0) throw ByteBufferError(Prefixed("ReadBytes", "negative length " + std::to_string(n)));
  Need("ReadBytes", 4 + static_cast<size_t>(n));
  auto first = data_.begin() + static_cast<std::ptrdiff_t>(pos_ + 4);
  std::vector<uint8_t> out(first, first + n);
  pos_ += 4 + static_cast<size_t>(n);
  return out;
}

std::string ByteBuffer::ReadBuffer() {
  auto b = ReadBytes();
  return std::string(b.begin(), b.end());
}

std::vector<uint8_t> ByteBuffer::ToBytes() {
  CheckWrite("ToBytes");
  // Returns a copy, so writing can go on afterwards without changing the result.
  return data_;
}

// Bytes reach data_ as they are written, so only the mode check is left to do.
void ByteBuffer::Flush() { CheckWrite("Flush"); }

// Makes no check of its own, so closing twice raises no error.
void ByteBuffer::Close() {
  closed_ = true;
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
}
