/*
 * Turns raw pixels, four bytes each in the order B, G, R, A with no padding between rows, into
 * compressed pictures held in memory. libpng, TurboJPEG and libwebp do the real encoding; buffers
 * that a library allocates are copied into a vector and then released by that library's own
 * function. PngClaiming writes its chunks by hand instead, since its header may claim more pixels
 * than its data holds. Library results are not checked here, so callers must pass as many bytes as
 * the size needs.
 */
#include "TestImages.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace TestImages {
std::vector<uint8_t> EncodePng(int Width, int Height, const std::vector<uint8_t>& Bgra) {
  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  Image.width = Width;
  Image.height = Height;
  Image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t Size = 0;
  // With no buffer, libpng only works out the size; the second call writes. A row stride of 0
  // means tightly packed rows.
  png_image_write_to_memory(&Image, nullptr, &Size, 0, Bgra.data(), 0, nullptr);
  std::vector<uint8_t> Out(Size);
  png_image_write_to_memory(&Image, Out.data(), &Size, 0, Bgra.data(), 0, nullptr);
  Out.resize(Size);
  return Out;
}

std::vector<uint8_t> EncodeJpeg(int Width, int Height, const std::vector<uint8_t>& Bgra) {
  tjhandle Handle = tjInitCompress();
  unsigned char* Jpeg = nullptr;
  unsigned long Size = 0;
  // Jpeg starts as null, so TurboJPEG allocates the buffer. Pitch 0 means packed rows; JPEG has no
  // alpha, so A is lost.
  tjCompress2(Handle, Bgra.data(), Width, 0, Height, TJPF_BGRA, &Jpeg, &Size, TJSAMP_444, 95, 0);
  std::vector<uint8_t> Out(Jpeg, Jpeg + Size);
  tjFree(Jpeg);
  tjDestroy(Handle);
  return Out;
}

std::vector<uint8_t> EncodeWebpLossless(int Width, int Height, const std::vector<uint8_t>& Bgra) {
  uint8_t* Webp = nullptr;
  const size_t Size = WebPEncodeLosslessBGRA(Bgra.data(), Width, Height, Width * 4, &Webp);
  std::vector<uint8_t> Out(Webp, Webp + Size);
  WebPFree(Webp);
  return Out;
}

namespace {
void PutBig32(std::vector<uint8_t>& Out, uint32_t V) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(static_cast<uint8_t>(V >> Shift));
}
void PutChunk(std::vector<uint8_t>& Out, const char* Type, const std::vector<uint8_t>& Data) {
  PutBig32(Out, static_cast<uint32_t>(Data.size()));
  std::vector<uint8_t> Body(Type, Type + 4);
  Body.insert(Body.end(), Data.begin(), Data.end());
  Out.insert(Out.end(), Body.begin(), Body.end());
  // The PNG checksum covers type and data but not the length, hence the separate Body.
  PutBig32(Out, static_cast<uint32_t>(crc32(0, Body.data(), static_cast<uInt>(Body.size()))));
}
}  // namespace

std::vector<uint8_t> PngClaiming(uint32_t Width, uint32_t Height) {
  std::vector<uint8_t> Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> Header;
  PutBig32(Header, Width);
  PutBig32(Header, Height);
  // Eight bits a channel, colour type 6 (RGBA), then default compression, filtering and no
  // interlacing: 13 header bytes with the two sizes.
  Header.insert(Header.end(), {8, 6, 0, 0, 0});
  PutChunk(Out, "IHDR", Header);
  // One filter byte plus 16 pixels of four bytes makes 65 bytes, a full row only when Width is 16.
  std::vector<uint8_t> Row(1 + 4 * 16, 0);
  // compressBound gives the worst case; compress then sets Packed to the real length, and the
  // vector is cut to it.
  uLongf Packed = compressBound(static_cast<uLong>(Row.size()));
  std::vector<uint8_t> Data(Packed);
  compress(Data.data(), &Packed, Row.data(), static_cast<uLong>(Row.size()));
  Data.resize(Packed);
  PutChunk(Out, "IDAT", Data);
  PutChunk(Out, "IEND", {});
  return Out;
}

std::vector<uint8_t> Solid(int Width, int Height, uint8_t B, uint8_t G, uint8_t R, uint8_t A) {
  std::vector<uint8_t> Out;
  Out.reserve(static_cast<size_t>(Width) * Height * 4);
  for (int I = 0; I < Width * Height; ++I) Out.insert(Out.end(), {B, G, R, A});
  return Out;
}
}  // namespace TestImages
