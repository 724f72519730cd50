/*
 * Fills a buffer with RGB rows, deflates it with zlib and wraps the result as PNG chunks behind
 * the fixed eight-byte signature. Each chunk goes through one helper, which adds its length and
 * checksum.
 */
#include "PngBuilder.h"

#include <zlib.h>

#include <string>

namespace {

// PNG stores numbers high byte first, so 32 goes out as 0, 0, 0, 32.
void AppendU32Big(std::vector<uint8_t>& Out, uint32_t Value) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(static_cast<uint8_t>(Value >> Shift));
}

void AppendChunk(std::vector<uint8_t>& Out, const char Type[5], const std::vector<uint8_t>& Data) {
  AppendU32Big(Out, static_cast<uint32_t>(Data.size()));
  std::vector<uint8_t> Typed(Type, Type + 4);
  Typed.insert(Typed.end(), Data.begin(), Data.end());
  Out.insert(Out.end(), Typed.begin(), Typed.end());
  // The checksum covers the type and the data but not the length, so those two are joined first.
  AppendU32Big(Out, static_cast<uint32_t>(crc32(0, Typed.data(), static_cast<uInt>(Typed.size()))));
}

}  // namespace

std::vector<uint8_t> BuildPng(int Width, int Height, const uint8_t First[3], const uint8_t Second[3]) {
  std::vector<uint8_t> Raw;
  Raw.reserve(static_cast<size_t>(Height) * (Width * 3 + 1));
  for (int Y = 0; Y < Height; ++Y) {
    Raw.push_back(0);  // no filter
    for (int X = 0; X < Width; ++X) {
      // Bands are eight pixels wide along X + Y: a sum of 7 gives band 0 and First, 9 gives band 1
      // and Second.
      const uint8_t* Colour = ((X + Y) / 8) % 2 ? Second : First;
      Raw.insert(Raw.end(), Colour, Colour + 3);
    }
  }
  // The bound is the worst case; compress2 replaces PackedSize with the real size, which the
  // resize then trims to.
  uLongf PackedSize = compressBound(static_cast<uLong>(Raw.size()));
  std::vector<uint8_t> Packed(PackedSize);
  compress2(Packed.data(), &PackedSize, Raw.data(), static_cast<uLong>(Raw.size()), 6);
  Packed.resize(PackedSize);

  std::vector<uint8_t> Header;
  AppendU32Big(Header, static_cast<uint32_t>(Width));
  AppendU32Big(Header, static_cast<uint32_t>(Height));
  Header.insert(Header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace

  std::vector<uint8_t> Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendChunk(Out, "IHDR", Header);
  AppendChunk(Out, "IDAT", Packed);
  AppendChunk(Out, "IEND", {});
  return Out;
}
