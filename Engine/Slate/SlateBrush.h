#pragma once
// Brushes: how an area is filled. A rounded box (fill, fixed or half-height corners, optional
// outline), a picture (a texture, also a live one a player keeps writing into) or an SVG.
// Brushes hold their pictures by shared pointer, so a picture replaced elsewhere is never drawn
// after it is freed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Slate/SlateColor.h"

struct FSlateScaledPicture;  // in SlateDrawer.cpp

// Pixels a brush can draw: premultiplied BGRA, rows of Width * 4 bytes, top row first.
// Revision goes up whenever the pixels change (a live texture), so painting reads them afresh.
struct FSlateTexture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;
  uint64_t Revision = 0;
  // The drawer's: the picture as it last drew it scaled, made again when the revision, the size
  // or the place within a pixel it is drawn at changes.
  mutable std::shared_ptr<FSlateScaledPicture> Scaled;
  bool IsValid() const { return Width > 0 && Height > 0 && Pixels.size() == static_cast<size_t>(Width) * Height * 4; }
};

// An SVG document, parsed on first draw. Safe for untrusted bytes: a document librsvg refuses
// draws nothing.
class FSlateVectorImage {
 public:
  static std::shared_ptr<FSlateVectorImage> FromFile(const std::string& Path);
  static std::shared_ptr<FSlateVectorImage> FromData(std::string Svg);
  ~FSlateVectorImage();
  FSlateVectorImage(const FSlateVectorImage&) = delete;
  FSlateVectorImage& operator=(const FSlateVectorImage&) = delete;
  // The parsed document (an RsvgHandle), or null when it could not be read.
  void* GetHandle() const;
  // The document drawn at a pixel size (a cairo image surface, kept until another size is
  // asked for), or null when it cannot be drawn (unreadable, or a size not IsDrawableSize).
  void* GetRaster(int32_t Width, int32_t Height) const;
  static bool IsDrawableSize(int32_t Width, int32_t Height) { return Width > 0 && Height > 0 && Width <= 8192 && Height <= 8192; }
  // Ahead of a first paint: reads the document and draws it at the size given. A size that
  // cannot be drawn leaves the document read, which is all that can be done ahead for it.
  void Prepare(int32_t Width, int32_t Height) const;
  // Nothing is left to do ahead of a first paint: drawn at some size already, found unreadable,
  // or read by Prepare at a size that cannot be drawn. A first paint of it reads no file.
  bool IsPrepared() const { return Raster != nullptr || bReadAhead || (bTried && !Handle); }
  const std::string& GetPath() const { return Path; }

 private:
  FSlateVectorImage() = default;
  std::string Path;
  std::string Data;
  mutable void* Handle = nullptr;
  mutable bool bTried = false;
  mutable bool bReadAhead = false;
  mutable void* Raster = nullptr;
  mutable int32_t RasterWidth = 0, RasterHeight = 0;
};

enum class ESlateBrushDrawType : uint8_t { NoDrawType, Box, Border, Image, RoundedBox };
enum class ESlateBrushRoundingType : uint8_t { FixedRadius, HalfHeightRadius };
enum class ESlateBrushTileType : uint8_t { NoTile, Horizontal, Vertical, Both };

struct FSlateBrushOutlineSettings {
  FVector4 CornerRadii;  // top-left, top-right, bottom-right, bottom-left
  FSlateColor Color = FSlateColor(FLinearColor::Transparent());
  float Width = 0;
  ESlateBrushRoundingType RoundingType = ESlateBrushRoundingType::HalfHeightRadius;
  bool operator==(const FSlateBrushOutlineSettings&) const = default;
};

struct FSlateBrush {
  ESlateBrushDrawType DrawAs = ESlateBrushDrawType::Image;
  FVector2D ImageSize{0, 0};
  FSlateColor TintColor = FSlateColor(FLinearColor::White());
  FSlateBrushOutlineSettings OutlineSettings;
  ESlateBrushTileType Tiling = ESlateBrushTileType::NoTile;
  std::shared_ptr<FSlateTexture> Texture;      // drawn stretched over the area
  std::shared_ptr<FSlateVectorImage> Vector;   // drawn scaled to the area
  std::string ResourceName;

  // A brush that draws nothing (the missing-icon brush).
  static FSlateBrush NoDraw() { FSlateBrush B; B.DrawAs = ESlateBrushDrawType::NoDrawType; return B; }
  bool DrawsNothing() const { return DrawAs == ESlateBrushDrawType::NoDrawType; }
  const FVector2D& GetImageSize() const { return ImageSize; }
};
