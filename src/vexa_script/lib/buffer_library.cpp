// The buffer library: fixed-size byte blocks with little-endian reads and
// writes of integers, floats, strings and bit fields. Every access is checked
// against the buffer's size.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/buffer_value.hpp"
#include "vexa_script/lib/library_table.hpp"
#include "vexa_script/lib/work_budget.hpp"

namespace vexa_script::lib {
namespace {

// Larger buffers are refused before asking the allocator.
constexpr int64_t max_buffer_size = 1 << 30;

// luaL_error does not return, and the unreachable hint keeps the [[noreturn]] promise visible to
// the compiler.
[[noreturn]] void out_of_bounds(lua_State* state) {
  luaL_error(state, "buffer access out of bounds");
  __builtin_unreachable();
}

// The checked start of `width` bytes at the offset in argument `argument`.
unsigned char* at(lua_State* state, BufferView buffer, int argument, size_t width) {
  const int64_t offset = check_integer(state, argument);
  // Negative offsets are rejected first, so the unsigned sum is meaningful. For example, in an
  // 8-byte buffer a 4-byte access at offset 4 fits (4+4=8) and one at offset 5 fails.
  if (offset < 0 || static_cast<uint64_t>(offset) + width > buffer.size) out_of_bounds(state);
  return buffer.data + offset;
}

// Wraps numbers the same way as bit32: truncate, reduce modulo 2^32, and send NaN and infinities
// to 0. Narrower integer stores then keep the low bits: writeu8 of 300 stores 44, and writei8 of
// -1 stores -1.
uint32_t wrap_to_bits(double number) {
  if (!std::isfinite(number)) return 0;
  const double wrapped = std::fmod(std::trunc(number), 4294967296.0);
  return static_cast<uint32_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped);
}

template <typename T>
int read_value(lua_State* state) {
  const BufferView buffer = check_buffer(state, 1);
  T value;
  // memcpy reads from the checked address with no alignment requirement. Every type then becomes a
  // double, which holds all 32-bit integers exactly.
  std::memcpy(&value, at(state, buffer, 2, sizeof(T)), sizeof(T));
  lua_pushnumber(state, static_cast<double>(value));
  return 1;
}

template <typename T>
int write_value(lua_State* state) {
  const BufferView buffer = check_buffer(state, 1);
  // The offset is checked before the value, so a bad offset is reported even when the value
  // argument is also bad.
  unsigned char* target = at(state, buffer, 2, sizeof(T));
  const double number = check_number(state, 3);
  T value;
  if constexpr (std::is_same_v<T, float>) {
    value = to_float(number);
  } else if constexpr (std::is_same_v<T, double>) {
    value = number;
  } else {
    value = static_cast<T>(wrap_to_bits(number));
  }
  std::memcpy(target, &value, sizeof(T));
  return 0;
}

int buffer_create(lua_State* state) {
  const int size = check_integer(state, 1);
  if (size < 0) argument_error(state, 1, "size cannot be negative");
  // Both limits are checked before charge_allocation and before the userdata is created.
  if (size > max_buffer_size) argument_error(state, 1, "buffer size is too large");
  charge_allocation(state, static_cast<uint64_t>(size));
  push_buffer(state, static_cast<size_t>(size));
  return 1;
}

int buffer_fromstring(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  charge_allocation(state, length);
  const BufferView buffer = push_buffer(state, length);
  // An empty string yields a zero-length buffer, and the copy is skipped.
  if (length > 0) std::memcpy(buffer.data, text, length);
  return 1;
}

int buffer_tostring(lua_State* state) {
  const BufferView buffer = check_buffer(state, 1);
  charge_allocation(state, buffer.size);
  // All bytes are copied, including zeros, because the length is passed explicitly.
  lua_pushlstring(state, reinterpret_cast<const char*>(buffer.data), buffer.size);
  return 1;
}

int buffer_len(lua_State* state) {
  lua_pushinteger(state, static_cast<lua_Integer>(check_buffer(state, 1).size));
  return 1;
}

int check_count(lua_State* state, int argument) {
  const int count = check_integer(state, argument);
  if (count < 0) argument_error(state, argument, "count");
  return count;
}

int buffer_readstring(lua_State* state) {
  const BufferView buffer = check_buffer(state, 1);
  const int count = check_count(state, 3);
  // Offset plus count is checked before anything is charged or copied. A count of 0 at offset
  // equal to the size passes and yields an empty string.
  const unsigned char* source = at(state, buffer, 2, static_cast<size_t>(count));
  charge_allocation(state, static_cast<uint64_t>(count));
  lua_pushlstring(state, reinterpret_cast<const char*>(source), static_cast<size_t>(count));
  return 1;
}

int buffer_writestring(lua_State* state) {
  const BufferView buffer = check_buffer(state, 1);
  size_t length = 0;
  const char* text = check_string(state, 3, &length);
  const int count =
      lua_isnoneornil(state, 4) ? static_cast<int>(length < INT32_MAX ? length : INT32_MAX) : check_count(state, 4);
  if (static_cast<size_t>(count) > length) argument_error(state, 4, "string length overflow");
  unsigned char* target = at(state, buffer, 2, static_cast<size_t>(count));
  charge_work(state, static_cast<uint64_t>(count));
  if (count > 0) std::memcpy(target, text, static_cast<size_t>(count));
  return 0;
}

int buffer_copy(lua_State* state) {
  const BufferView target = check_buffer(state, 1);
  const BufferView source = check_buffer(state, 3);
  const int64_t source_offset = optional_integer(state, 4, 0);
  // The source offset may equal the source size, which allows an empty copy at the end.
  if (source_offset < 0 || static_cast<uint64_t>(source_offset) > source.size) out_of_bounds(state);
  const int64_t count =
      lua_isnoneornil(state, 5) ? static_cast<int64_t>(source.size) - source_offset : check_count(state, 5);
  if (static_cast<uint64_t>(source_offset + count) > source.size) out_of_bounds(state);
  // The source range is checked first, then the target range through at() with the same count.
  unsigned char* destination = at(state, target, 2, static_cast<size_t>(count));
  charge_work(state, static_cast<uint64_t>(count));
  // memmove is used because target and source may be the same buffer with overlapping ranges.
  if (count > 0) std::memmove(destination, source.data + source_offset, static_cast<size_t>(count));
  return 0;
}

int buffer_fill(lua_State* state) {
  const BufferView buffer = check_buffer(state, 1);
  const int64_t offset = check_integer(state, 2);
  // Only the low byte of the wrapped value is used, so 257 fills with 1 and -1 fills with 255.
  const auto value = static_cast<unsigned char>(wrap_to_bits(check_number(state, 3)));
  if (offset < 0 || static_cast<uint64_t>(offset) > buffer.size) out_of_bounds(state);
  // By default the fill runs from the offset to the end, and an offset equal to the size fills
  // nothing.
  const int64_t count = lua_isnoneornil(state, 4) ? static_cast<int64_t>(buffer.size) - offset : check_count(state, 4);
  if (static_cast<uint64_t>(offset + count) > buffer.size) out_of_bounds(state);
  charge_work(state, static_cast<uint64_t>(count));
  if (count > 0) std::memset(buffer.data + offset, value, static_cast<size_t>(count));
  return 0;
}

// Bit fields of up to 32 bits at any bit offset, little-endian.
void check_bit_range(lua_State* state, BufferView buffer, int64_t bit_offset, int bit_count) {
  if (bit_count < 0 || bit_count > 32) argument_error(state, 3, "bit count is out of range");
  if (bit_offset < 0 ||
      static_cast<uint64_t>(bit_offset) + static_cast<uint64_t>(bit_count) > static_cast<uint64_t>(buffer.size) * 8) {
    out_of_bounds(state);
  }
}

// Gathers bytes with the lowest address in the lowest bits. At most 5 bytes are ever asked for,
// since 7 bits of offset plus 32 bits fit in 39, well within 64.
uint64_t load_window(BufferView buffer, int64_t byte_start, size_t bytes) {
  uint64_t window = 0;
  for (size_t i = 0; i < bytes; ++i) window |= static_cast<uint64_t>(buffer.data[byte_start + i]) << (8 * i);
  return window;
}

int buffer_readbits(lua_State* state) {
  const BufferView buffer = check_buffer(state, 1);
  const int64_t bit_offset = check_integer(state, 2);
  const int bit_count = check_integer(state, 3);
  check_bit_range(state, buffer, bit_offset, bit_count);
  // A zero count returns 0 without touching memory.
  if (bit_count == 0) {
    lua_pushnumber(state, 0);
    return 1;
  }
  const int64_t byte_start = bit_offset / 8;
  const size_t bytes = static_cast<size_t>((bit_offset % 8 + bit_count + 7) / 8);
  // For example, offset 12 with count 8 gives byte_start 1 and shift 4. bytes is (4+8+7)/8 = 2, so
  // two bytes are loaded, shifted right by 4 and masked to 0xFF.
  const uint64_t window = load_window(buffer, byte_start, bytes) >> (bit_offset % 8);
  // A 64-bit shift allows bit_count 32 without undefined behaviour.
  const uint64_t mask = (uint64_t{1} << bit_count) - 1;
  lua_pushnumber(state, static_cast<double>(window & mask));
  return 1;
}

int buffer_writebits(lua_State* state) {
  const BufferView buffer = check_buffer(state, 1);
  const int64_t bit_offset = check_integer(state, 2);
  const int bit_count = check_integer(state, 3);
  // The value is read and wrapped before the range check, so a non-number value is reported before
  // a range error.
  const uint32_t value = wrap_to_bits(check_number(state, 4));
  check_bit_range(state, buffer, bit_offset, bit_count);
  if (bit_count == 0) return 0;
  const int64_t byte_start = bit_offset / 8;
  const int shift = static_cast<int>(bit_offset % 8);
  const size_t bytes = static_cast<size_t>((shift + bit_count + 7) / 8);
  // For example, offset 3 with count 2 gives a mask of 0x18, the two bits above the shift.
  const uint64_t mask = ((uint64_t{1} << bit_count) - 1) << shift;
  uint64_t window = load_window(buffer, byte_start, bytes);
  // Read-modify-write keeps the neighbouring bits in the first and last byte; value bits above
  // bit_count are dropped by the mask.
  window = (window & ~mask) | ((static_cast<uint64_t>(value) << shift) & mask);
  // Exactly the loaded bytes are written back, never beyond the range that was checked.
  for (size_t i = 0; i < bytes; ++i) buffer.data[byte_start + i] = static_cast<unsigned char>(window >> (8 * i));
  return 0;
}

constexpr LibraryFunction buffer_functions[] = {
    {"copy", buffer_copy},
    {"create", buffer_create},
    {"fill", buffer_fill},
    {"fromstring", buffer_fromstring},
    {"len", buffer_len},
    {"readbits", buffer_readbits},
    {"readf32", read_value<float>},
    {"readf64", read_value<double>},
    {"readi16", read_value<int16_t>},
    {"readi32", read_value<int32_t>},
    {"readi8", read_value<int8_t>},
    {"readstring", buffer_readstring},
    {"readu16", read_value<uint16_t>},
    {"readu32", read_value<uint32_t>},
    {"readu8", read_value<uint8_t>},
    {"tostring", buffer_tostring},
    {"writebits", buffer_writebits},
    {"writef32", write_value<float>},
    {"writef64", write_value<double>},
    {"writei16", write_value<int16_t>},
    {"writei32", write_value<int32_t>},
    {"writei8", write_value<int8_t>},
    {"writestring", buffer_writestring},
    {"writeu16", write_value<uint16_t>},
    {"writeu32", write_value<uint32_t>},
    {"writeu8", write_value<uint8_t>},
};

}  // namespace

void open_buffer(lua_State* state) {
  // The metatable is registered first, because push_buffer, is_buffer and check_buffer all fetch
  // it from the registry.
  register_buffer_metatable(state);
  push_library(state, buffer_functions);
  lua_setfield(state, LUA_GLOBALSINDEX, "buffer");
}

}  // namespace vexa_script::lib
