/*
 * Turns encoded picture bytes into BGRA pixels. Decode picks a decoder by the leading bytes; each
 * decoder reads the header for the size, passes it through Allocate, and only then lets its
 * library write into the pixel buffer. Errors come back in the result, without pixels.
 */
#include "Image/ImageDecoder.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <cstring>
#include <limits>

const char* ImageErrorText(EImageError Error) {
  switch (Error) {
    case EImageError::None: return "none";
    case EImageError::UnknownFormat: return "unknown image format";
    case EImageError::Malformed: return "malformed image";
    case EImageError::TooLarge: return "image too large";
  }
  return "unknown";
}

namespace {
FDecodedImage Failure(EImageError Error) {
  FDecodedImage Out;
  Out.Error = Error;
  return Out;
}

// Takes the pixel memory once the header's size has passed the limits.
bool Allocate(FDecodedImage& Out, int64_t Width, int64_t Height, const FImageLimits& Limits) {
  if (Width <= 0 || Height <= 0) {
    Out.Error = EImageError::Malformed;
    return false;
  }
  // The sides are tested first, so the 64-bit product cannot overflow. Limits are inclusive: by
  // default 16384 x 4096 is exactly MaxPixels and passes, 16384 x 4097 does not.
  if (Width > Limits.MaxSide || Height > Limits.MaxSide || static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) > Limits.MaxPixels) {
    Out.Error = EImageError::TooLarge;
    return false;
  }
  Out.Width = static_cast<int32_t>(Width);
  Out.Height = static_cast<int32_t>(Height);
  Out.Pixels.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4);
  return true;
}

FDecodedImage DecodePng(const uint8_t* Bytes, std::size_t Size, const FImageLimits& Limits) {
  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  // libpng requires a zeroed structure with the version set before the read begins.
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&Image, Bytes, Size)) return Failure(EImageError::Malformed);
  FDecodedImage Out;
  if (!Allocate(Out, Image.width, Image.height, Limits)) {
    // Finishing the read would release libpng's state; leaving before that has to free it here.
    png_image_free(&Image);
    return Out;
  }
  // Set after the header read, which fills in the file's own format; this makes libpng convert to
  // four bytes a pixel, as Allocate sized the buffer. The row stride of 0 below means tightly
  // packed rows.
  Image.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&Image, nullptr, Out.Pixels.data(), 0, nullptr)) {
    png_image_free(&Image);
    return Failure(EImageError::Malformed);
  }
  return Out;
}

FDecodedImage DecodeJpeg(const uint8_t* Bytes, std::size_t Size, const FImageLimits& Limits) {
  // unsigned long has 32 bits on some platforms, where the casts below would cut off a larger
  // size.
  if (Size > std::numeric_limits<unsigned long>::max()) return Failure(EImageError::TooLarge);
  tjhandle Handle = tjInitDecompress();
  if (!Handle) return Failure(EImageError::Malformed);
  int Width = 0, Height = 0, Subsampling = 0, Colourspace = 0;
  FDecodedImage Out;
  if (tjDecompressHeader3(Handle, Bytes, static_cast<unsigned long>(Size), &Width, &Height, &Subsampling, &Colourspace) != 0) {
    Out.Error = EImageError::Malformed;
  } else if (Allocate(Out, Width, Height, Limits)) {
    // Progressive files with absurd scan counts are refused rather than decoded for minutes.
    if (tjDecompress2(Handle, Bytes, static_cast<unsigned long>(Size), Out.Pixels.data(), Width, 0, Height, TJPF_BGRA,
                      TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(Handle) == TJERR_FATAL)
      Out = Failure(EImageError::Malformed);
  }
  // Every path after the handle is created comes through here. A decode that ends with a mere
  // warning keeps its pixels and reports None; only a fatal error, such as the scan limit,
  // replaces the result.
  tjDestroy(Handle);
  return Out;
}

FDecodedImage DecodeWebp(const uint8_t* Bytes, std::size_t Size, const FImageLimits& Limits) {
  int Width = 0, Height = 0;
  if (!WebPGetInfo(Bytes, Size, &Width, &Height)) return Failure(EImageError::Malformed);
  FDecodedImage Out;
  if (!Allocate(Out, Width, Height, Limits)) return Out;
  if (!WebPDecodeBGRAInto(Bytes, Size, Out.Pixels.data(), Out.Pixels.size(), Width * 4)) return Failure(EImageError::Malformed);
  return Out;
}
}  // namespace

EImageFormat FImageDecoder::DetectFormat(const uint8_t* Bytes, std::size_t Size) {
  static constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (Size >= 8 && std::memcmp(Bytes, PngSignature, 8) == 0) return EImageFormat::Png;
  if (Size >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF) return EImageFormat::Jpeg;
  // Bytes 4 to 7 hold the RIFF chunk size, which varies from file to file, so they are not
  // compared.
  if (Size >= 12 && std::memcmp(Bytes, "RIFF", 4) == 0 && std::memcmp(Bytes + 8, "WEBP", 4) == 0) return EImageFormat::Webp;
  return EImageFormat::Unknown;
}

FDecodedImage FImageDecoder::Decode(const uint8_t* Bytes, std::size_t Size, const FImageLimits& Limits) {
  // Checked before DetectFormat, which reads Bytes whenever Size is large enough.
  if (!Bytes) return Failure(EImageError::UnknownFormat);
  switch (DetectFormat(Bytes, Size)) {
    case EImageFormat::Png: return DecodePng(Bytes, Size, Limits);
    case EImageFormat::Jpeg: return DecodeJpeg(Bytes, Size, Limits);
    case EImageFormat::Webp: return DecodeWebp(Bytes, Size, Limits);
    case EImageFormat::Unknown: break;
  }
  return Failure(EImageError::UnknownFormat);
}
