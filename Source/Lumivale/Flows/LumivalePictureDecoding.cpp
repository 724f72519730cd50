#include "Flows/LumivalePictureDecoding.h"

#include <cstring>

#include "Image/ImageDecoder.h"
#include "Scene/Texture2D.h"

namespace {
// The engine's decoder tells WebP from the other formats by the same header test and hands it to
// libwebp, with the size checked before any pixel memory is taken.
FDecodedImage DecodeBgra(const std::vector<uint8_t>& Bytes) {
  if (Bytes.empty()) return FDecodedImage{EImageError::UnknownFormat, 0, 0, {}};
  return FImageDecoder::Decode(Bytes.data(), Bytes.size());
}

bool IsUsable(const FDecodedImage& Image) {
  return Image.Error == EImageError::None && Image.Width > 0 && Image.Height > 0 &&
         Image.Pixels.size() == static_cast<size_t>(Image.Width) * static_cast<size_t>(Image.Height) * 4;
}
}  // namespace

std::shared_ptr<UTexture2D> DecodePicture(const std::vector<uint8_t>& Bytes) {
  FDecodedImage Image = DecodeBgra(Bytes);
  if (!IsUsable(Image)) return nullptr;
  auto Texture = UTexture2D::CreateTransient(Image.Width, Image.Height, std::move(Image.Pixels));
  if (!Texture) return nullptr;
  Texture->SRGB = true;
  Texture->UpdateResource();
  return Texture;
}

bool DecodePicturePixels(const std::vector<uint8_t>& Bytes, std::vector<uint32_t>& Pixels, int32_t& Width, int32_t& Height) {
  Pixels.clear();
  Width = Height = 0;
  const FDecodedImage Image = DecodeBgra(Bytes);
  if (!IsUsable(Image)) return false;
  Pixels.resize(static_cast<size_t>(Image.Width) * static_cast<size_t>(Image.Height));
  std::memcpy(Pixels.data(), Image.Pixels.data(), Image.Pixels.size());
  Width = Image.Width;
  Height = Image.Height;
  return true;
}
