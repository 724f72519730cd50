/*
 * Parses an SVG from a file or from memory when first needed, then keeps the librsvg handle and
 * one cairo raster of it. GetRaster asks GetHandle for the document only when the kept raster does
 * not fit the size; Prepare runs the same steps early.
 */
#include "Slate/SlateBrush.h"

#include <cairo.h>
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
  if (Raster) cairo_surface_destroy(static_cast<cairo_surface_t*>(Raster));
  if (Handle) g_object_unref(static_cast<RsvgHandle*>(Handle));
}

void* FSlateVectorImage::GetRaster(int32_t Width, int32_t Height) const {
  if (!IsDrawableSize(Width, Height)) return nullptr;
  if (Raster && RasterWidth == Width && RasterHeight == Height) return Raster;
  auto* H = static_cast<RsvgHandle*>(GetHandle());
  if (!H) return nullptr;
  // The caller's pointer is borrowed: a request at another size releases that surface here, so
  // whoever holds it longer needs a cairo reference of its own.
  if (Raster) cairo_surface_destroy(static_cast<cairo_surface_t*>(Raster));
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
  cairo_t* C = cairo_create(Surface);
  const RsvgRectangle Viewport{0, 0, static_cast<double>(Width), static_cast<double>(Height)};
  rsvg_handle_render_document(H, C, &Viewport, nullptr);
  cairo_destroy(C);
  cairo_surface_flush(Surface);
  Raster = Surface;
  RasterWidth = Width;
  RasterHeight = Height;
  return Raster;
}

void FSlateVectorImage::Prepare(int32_t Width, int32_t Height) const {
  if (IsDrawableSize(Width, Height)) {
    (void)GetRaster(Width, Height);
    return;
  }
  (void)GetHandle();
  // A parsed document without a raster would otherwise leave IsPrepared false.
  bReadAhead = true;
}

void* FSlateVectorImage::GetHandle() const {
  if (bTried) return Handle;
  // Set before parsing, so a document that fails is not read again and null stays the answer.
  bTried = true;
  GError* Error = nullptr;
  RsvgHandle* H = Path.empty()
                      ? rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(Data.data()), Data.size(), &Error)
                      : rsvg_handle_new_from_file(Path.c_str(), &Error);
  if (Error) g_error_free(Error);
  Handle = H;
  return Handle;
}
