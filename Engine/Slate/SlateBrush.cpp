#include "Slate/SlateBrush.h"

#include <librsvg/rsvg.h>

std::shared_ptr<FSlateVectorImage> FSlateVectorImage::FromFile(const std::string& Path) {
  std::shared_ptr<FSlateVectorImage> Image(new FSlateVectorImage());
  Image->Path = Path;
  return Image;
}

std::shared_ptr<FSlateVectorImage> FSlateVectorImage::FromData(std::string Svg) {
  std::shared_ptr<FSlateVectorImage> Image(new FSlateVectorImage());
  Image->Data = std::move(Svg);
  return Image;
}

FSlateVectorImage::~FSlateVectorImage() {
  if (Handle) g_object_unref(static_cast<RsvgHandle*>(Handle));
}

void* FSlateVectorImage::GetHandle() const {
  if (bTried) return Handle;
  bTried = true;
  GError* Error = nullptr;
  RsvgHandle* H = Path.empty()
                      ? rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(Data.data()), Data.size(), &Error)
                      : rsvg_handle_new_from_file(Path.c_str(), &Error);
  if (Error) g_error_free(Error);
  Handle = H;
  return Handle;
}
