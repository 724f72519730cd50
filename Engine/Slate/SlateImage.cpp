/*
 * Keeps one cairo ARGB32 surface and gives out its raw bytes. Resize has to run first: until then
 * Clear does nothing, the pixel getters return null, ReadPixel gives zeros and WritePng fails.
 * Cairo may hold drawing back, so the bytes are reached only after a flush.
 */
#include "Slate/SlateImage.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

FSlateImage::~FSlateImage() {
  if (Surface) cairo_surface_destroy(static_cast<cairo_surface_t*>(Surface));
}

void FSlateImage::Resize(int32_t InWidth, int32_t InHeight) {
  InWidth = std::max(1, InWidth);
  InHeight = std::max(1, InHeight);
  if (Surface && InWidth == Width && InHeight == Height) return;
  if (Surface) cairo_surface_destroy(static_cast<cairo_surface_t*>(Surface));
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, InWidth, InHeight);
  Surface = S;
  Width = InWidth;
  Height = InHeight;
  Stride = cairo_image_surface_get_stride(S);
  // Comes last because Clear sizes its memset from the Stride and Height just set.
  Clear();
}

void FSlateImage::Clear() {
  bOpaque = false;
  if (!Surface) return;
  auto* S = static_cast<cairo_surface_t*>(Surface);
  cairo_surface_flush(S);
  std::memset(cairo_image_surface_get_data(S), 0, static_cast<size_t>(Stride) * Height);
  // Tells cairo the bytes changed behind its back, so it drops anything it had cached of them.
  cairo_surface_mark_dirty(S);
}

const uint8_t* FSlateImage::GetPixels() const {
  if (!Surface) return nullptr;
  cairo_surface_flush(static_cast<cairo_surface_t*>(Surface));
  return cairo_image_surface_get_data(static_cast<cairo_surface_t*>(Surface));
}

uint8_t* FSlateImage::GetMutablePixels() { return const_cast<uint8_t*>(GetPixels()); }

void FSlateImage::ReadPixel(int32_t X, int32_t Y, uint8_t Out[4]) const {
  Out[0] = Out[1] = Out[2] = Out[3] = 0;
  if (!Surface || X < 0 || Y < 0 || X >= Width || Y >= Height) return;
  const uint8_t* P = GetPixels() + static_cast<size_t>(Y) * Stride + static_cast<size_t>(X) * 4;
  // Cairo stores native-endian 32-bit ARGB, which is B, G, R, A in memory on little-endian.
  const int A = P[3];
  Out[3] = static_cast<uint8_t>(A);
  // Adding A / 2 rounds to nearest: a byte of 64 at alpha 128 gives (16320 + 64) / 128 = 128.
  // Alpha 0 would divide by zero, and min holds a colour byte above its alpha to 255.
  for (int C = 0; C < 3; ++C) Out[C] = A == 0 ? 0 : static_cast<uint8_t>(std::min(255, (P[C] * 255 + A / 2) / A));
}

bool FSlateImage::WritePng(const std::string& Path) const {
  if (!Surface) return false;
  return cairo_surface_write_to_png(static_cast<cairo_surface_t*>(Surface), Path.c_str()) == CAIRO_STATUS_SUCCESS;
}
