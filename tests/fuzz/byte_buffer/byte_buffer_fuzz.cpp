// Server messages read through ByteBuffer. Byte 0 says how many of the next bytes are the read plan
// (one operation per byte); the rest is the message. Whatever reads cleanly is written to a fresh
// buffer and must read back the same, byte for byte.
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "data/byte_buffer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using Item = std::variant<uint8_t, int16_t, int32_t, int64_t, float, double, std::string, std::vector<uint8_t>>;

// Reads one item by plan byte; false when the buffer refuses (nothing was consumed then).
bool ReadOne(ByteBuffer& b, uint8_t op, std::vector<Item>& out) {
  try {
    switch (op % 8) {
      case 0: out.emplace_back(b.ReadByte()); break;
      case 1: out.emplace_back(b.ReadShort()); break;
      case 2: out.emplace_back(b.ReadInt()); break;
      case 3: out.emplace_back(b.ReadLong()); break;
      case 4: out.emplace_back(b.ReadFloat()); break;
      case 5: out.emplace_back(b.ReadDouble()); break;
      case 6: out.emplace_back(b.ReadString()); break;
      default: out.emplace_back(b.ReadBytes()); break;
    }
    return true;
  } catch (const ByteBufferError&) {
    return false;
  }
}

void WriteOne(ByteBuffer& b, const Item& item) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, uint8_t>) b.WriteByte(v);
        if constexpr (std::is_same_v<T, int16_t>) b.WriteShort(static_cast<uint16_t>(v));
        if constexpr (std::is_same_v<T, int32_t>) b.WriteInt(v);
        if constexpr (std::is_same_v<T, int64_t>) b.WriteLong(v);
        if constexpr (std::is_same_v<T, float>) b.WriteFloat(v);
        if constexpr (std::is_same_v<T, double>) b.WriteDouble(v);
        if constexpr (std::is_same_v<T, std::string>) b.WriteString(v);
        if constexpr (std::is_same_v<T, std::vector<uint8_t>>) b.WriteBytes(v);
      },
      item);
}

// Floats compare by their bits: a NaN read must come back as the same NaN.
bool SameItem(const Item& a, const Item& b) {
  if (a.index() != b.index()) return false;
  if (auto* f = std::get_if<float>(&a)) return std::memcmp(f, &std::get<float>(b), sizeof(float)) == 0;
  if (auto* d = std::get_if<double>(&a)) return std::memcmp(d, &std::get<double>(b), sizeof(double)) == 0;
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t planSize = std::min<size_t>(data[0] % 32, size - 1);
  const std::vector<uint8_t> plan(data + 1, data + 1 + planSize);
  std::vector<uint8_t> message(data + 1 + planSize, data + size);

  ByteBuffer in(message);
  std::vector<Item> items;
  std::vector<uint8_t> ops;
  for (uint8_t op : plan)
    if (ReadOne(in, op, items)) ops.push_back(op);

  ByteBuffer out;
  for (const Item& item : items) WriteOne(out, item);
  ByteBuffer back(out.ToBytes());
  std::vector<Item> again;
  for (uint8_t op : ops) qvfuzz::Check(ReadOne(back, op, again), "a written item reads back");
  for (size_t i = 0; i < items.size(); ++i) qvfuzz::Check(SameItem(items[i], again[i]), "the same item reads back");

  in.Close();
  bool refused = false;
  try {
    in.ReadByte();
  } catch (const ByteBufferError&) {
    refused = true;
  }
  qvfuzz::Check(refused, "a closed buffer refuses reads");
  return 0;
}
