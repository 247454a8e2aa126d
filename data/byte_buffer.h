// ByteBuffer: builds and reads the binary messages scripts exchange with the game server.
//
// A buffer is either in write mode (made empty) or in read mode (made over bytes) for its whole life.
// Integers are little-endian; floats and doubles are big-endian (their bytes reversed relative to the
// integers). Strings are UTF-8 with a 16-bit length: written unsigned, read signed, so a string of
// 32768 to 65535 bytes writes but does not read back (ReadString sees a negative count and fails).
//
// Every misuse raises ByteBufferError naming the operation: a read past the end (nothing is consumed),
// a write in read mode or a read in write mode, any call after Close(), and a string longer than 65535
// bytes (its length would not fit the 2-byte count; nothing is written). Main thread only.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ByteBufferError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteBuffer {
 public:
  ByteBuffer();                                    // write mode
  explicit ByteBuffer(std::vector<uint8_t> data);  // read mode
  // Read mode over the bytes; none (nullptr) gives write mode.
  explicit ByteBuffer(const std::vector<uint8_t>* data);

  void WriteByte(uint8_t v);
  void WriteShort(uint16_t v);
  void WriteInt(int32_t v);
  void WriteLong(int64_t v);
  void WriteFloat(float v);
  void WriteDouble(double v);
  void WriteString(std::string_view s);
  // A 4-byte signed count, then the bytes.
  void WriteBytes(std::span<const uint8_t> bytes);
  // The same layout for a script byte string.
  void WriteBuffer(std::string_view bytes);

  uint8_t ReadByte();
  int16_t ReadShort();
  int32_t ReadInt();
  int64_t ReadLong();
  float ReadFloat();
  double ReadDouble();
  std::string ReadString();
  std::vector<uint8_t> ReadBytes();
  // ReadBytes as a script byte string.
  std::string ReadBuffer();

  // Every byte written so far (write mode).
  std::vector<uint8_t> ToBytes();
  void Flush();
  // Releases the stream; every later call fails.
  void Close();

  bool closed() const { return closed_; }
  bool reading() const { return reading_; }

 private:
  void CheckWrite(const char* op) const;
  void Need(const char* op, size_t n) const;
  void Put(const void* p, size_t n, bool reversed);
  void Take(const char* op, void* p, size_t n, bool reversed);

  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  bool reading_ = false;
  bool closed_ = false;
};
