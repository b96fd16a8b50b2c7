#pragma once
// Enumerations, flags and small value types of the GPU layer. The layer follows
// the WebGPU object model (device, queue, buffers, textures and views, samplers,
// bind groups, render pipelines, command encoders, passes, timestamp queries,
// surfaces) and runs it on OpenGL 4.5 core; names and meanings are WebGPU's.

#include <cstdint>
#include <type_traits>

namespace vexa_render::gpu {

// Bit-flag enums get |, & and a test for "any bit set".
template <class Flags>
concept FlagEnum = std::is_enum_v<Flags> && requires { Flags::flag_enum_marker; };

template <FlagEnum Flags>
constexpr Flags operator|(Flags a, Flags b) {
  using Bits = std::underlying_type_t<Flags>;
  return static_cast<Flags>(static_cast<Bits>(a) | static_cast<Bits>(b));
}
template <FlagEnum Flags>
constexpr Flags operator&(Flags a, Flags b) {
  using Bits = std::underlying_type_t<Flags>;
  return static_cast<Flags>(static_cast<Bits>(a) & static_cast<Bits>(b));
}
template <FlagEnum Flags>
constexpr bool any(Flags flags) {
  return static_cast<std::underlying_type_t<Flags>>(flags) != 0;
}

enum class Backend : std::uint8_t { Gl };

enum class BufferUsage : std::uint32_t {
  None = 0,
  MapRead = 1 << 0,
  CopySrc = 1 << 1,
  CopyDst = 1 << 2,
  Index = 1 << 3,
  Vertex = 1 << 4,
  Uniform = 1 << 5,
  QueryResolve = 1 << 6,
  flag_enum_marker = 0,
};

enum class TextureUsage : std::uint32_t {
  None = 0,
  CopySrc = 1 << 0,
  CopyDst = 1 << 1,
  TextureBinding = 1 << 2,
  RenderAttachment = 1 << 3,
  flag_enum_marker = 0,
};

enum class ShaderStage : std::uint32_t {
  None = 0,
  Vertex = 1 << 0,
  Fragment = 1 << 1,
  flag_enum_marker = 0,
};

enum class ColorWrites : std::uint32_t {
  None = 0,
  Red = 1 << 0,
  Green = 1 << 1,
  Blue = 1 << 2,
  Alpha = 1 << 3,
  All = 0xF,
  flag_enum_marker = 0,
};

// The formats the renderer uses. Rows of every texture run top to bottom: row 0
// is the top of the image, in uploads, in rendering and in read-backs.
enum class TextureFormat : std::uint8_t {
  R8Unorm,
  Rg16Float,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Rgba16Float,
  Rgba32Float,
  Depth32Float,
};

// Bytes of one texel.
constexpr std::uint32_t texel_size(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm: return 1;
    case TextureFormat::Rg16Float: return 4;
    case TextureFormat::Rgba8Unorm: return 4;
    case TextureFormat::Rgba8UnormSrgb: return 4;
    case TextureFormat::Rgba16Float: return 8;
    case TextureFormat::Rgba32Float: return 16;
    case TextureFormat::Depth32Float: return 4;
  }
  return 0;
}

constexpr bool is_depth(TextureFormat format) { return format == TextureFormat::Depth32Float; }

enum class TextureViewDimension : std::uint8_t { D2, D2Array, Cube };

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };

enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

enum class IndexFormat : std::uint8_t { Uint16, Uint32 };

enum class VertexFormat : std::uint8_t { Float32, Float32x2, Float32x3, Float32x4, Uint32 };
enum class VertexStepMode : std::uint8_t { Vertex, Instance };

enum class PrimitiveTopology : std::uint8_t { PointList, LineList, TriangleList, TriangleStrip };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class CullMode : std::uint8_t { None, Front, Back };

enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

enum class LoadOp : std::uint8_t { Clear, Load };
enum class StoreOp : std::uint8_t { Store, Discard };

enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, Immediate };

struct Extent3d {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t depth_or_array_layers = 1;
};

struct Origin3d {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;  // the array layer for 2-D textures
};

struct Color {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 0.0;
};

}  // namespace vexa_render::gpu
