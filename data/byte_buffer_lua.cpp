/*
 * Exposes ByteBuffer to Lua scripts as one class whose objects come from New and then take the
 * typed write and read calls. Two free functions stand behind New, and both return a shared_ptr,
 * so a buffer's lifetime is shared rather than tied to one owner. The quoted names are what
 * scripts call, so renaming one breaks them even though the C++ still compiles.
 */
#include "data/byte_buffer.h"
#include "data/data_lua.h"
#include "engine/lua/lua_class.h"

namespace {

std::shared_ptr<ByteBuffer> NewWriter() { return std::make_shared<ByteBuffer>(); }
// None gives write mode, bytes give read mode.
std::shared_ptr<ByteBuffer> NewOver(std::optional<std::vector<uint8_t>> data) {
  // The test is on the optional, not on the size: an empty byte vector still takes the first
  // branch.
  return data ? std::make_shared<ByteBuffer>(std::move(*data)) : std::make_shared<ByteBuffer>();
}
void WriteBytes(ByteBuffer& b, const std::vector<uint8_t>& bytes) { b.WriteBytes(bytes); }

}  // namespace

void RegisterByteBufferLua(engine::LuaState& lua) {
  engine::LuaClass<ByteBuffer>(lua, "ByteBuffer")
      .Static<&NewWriter, &NewOver>("New")
      .Method<&ByteBuffer::WriteByte>("WriteByte")
      .Method<&ByteBuffer::WriteShort>("WriteShort")
      .Method<&ByteBuffer::WriteInt>("WriteInt")
      .Method<&ByteBuffer::WriteLong>("WriteLong")
      .Method<&ByteBuffer::WriteFloat>("WriteFloat")
      .Method<&ByteBuffer::WriteDouble>("WriteDouble")
      .Method<&ByteBuffer::WriteString>("WriteString")
      .Method<&WriteBytes>("WriteBytes")
      .Method<&ByteBuffer::WriteBuffer>("WriteBuffer")
      .Method<&ByteBuffer::ReadByte>("ReadByte")
      .Method<&ByteBuffer::ReadShort>("ReadShort")
      .Method<&ByteBuffer::ReadInt>("ReadInt")
      .Method<&ByteBuffer::ReadLong>("ReadLong")
      .Method<&ByteBuffer::ReadFloat>("ReadFloat")
      .Method<&ByteBuffer::ReadDouble>("ReadDouble")
      .Method<&ByteBuffer::ReadString>("ReadString")
      .Method<&ByteBuffer::ReadBytes>("ReadBytes")
      .Method<&ByteBuffer::ReadBuffer>("ReadBuffer")
      .Method<&ByteBuffer::ToBytes>("ToBytes")
      .Method<&ByteBuffer::Flush>("Flush")
      .Method<&ByteBuffer::Close>("Close");
}
