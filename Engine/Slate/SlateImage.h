#pragma once
// The painted interface: one image the size of the window. Pixels are BGRA bytes in memory
// order (B, G, R, A), PREMULTIPLIED by alpha, rows of Stride bytes, top row first; areas no
// widget covers are fully transparent, so the image composites over the 3D view with
// "one, one minus source alpha" blending.
#include <cstdint>
#include <string>

class FSlateImage {
 public:
  FSlateImage() = default;
  ~FSlateImage();
  FSlateImage(const FSlateImage&) = delete;
  FSlateImage& operator=(const FSlateImage&) = delete;

  // Makes the image that size (at least 1 by 1), cleared; keeps it and its pixels when the
  // size holds.
  void Resize(int32_t InWidth, int32_t InHeight);
  void Clear();
  int32_t GetWidth() const { return Width; }
  int32_t GetHeight() const { return Height; }
  int32_t GetStride() const { return Stride; }
  const uint8_t* GetPixels() const;
  uint8_t* GetMutablePixels();
  // Pixel at x, y un-premultiplied into straight sRGB bytes: B, G, R, A.
  void ReadPixel(int32_t X, int32_t Y, uint8_t Out[4]) const;
  // Writes the image as a PNG file; false when the file cannot be written.
  bool WritePng(const std::string& Path) const;
  // Goes up with every frame that painted pixels into the image (the renderer uploads only on
  // a change; a frame that changed nothing leaves it).
  uint64_t GetRevision() const { return Revision; }
  void MarkPainted() { ++Revision; }
  // Every pixel fully opaque, as the drawer knows it from what it painted (the frame's first
  // call filled all of the image with an opaque colour, and drawing over an opaque pixel keeps
  // it opaque); false when it cannot tell. Clearing the image makes it false.
  bool IsOpaque() const { return bOpaque; }
  void SetOpaque(bool bInOpaque) { bOpaque = bInOpaque; }
  // The cairo image surface (cairo_surface_t*), for the drawer.
  void* GetSurface() const { return Surface; }

 private:
  void* Surface = nullptr;
  int32_t Width = 0, Height = 0, Stride = 0;
  uint64_t Revision = 0;
  bool bOpaque = false;
};
