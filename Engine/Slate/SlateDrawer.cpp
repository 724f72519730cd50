#include "Slate/SlateDrawer.h"

#include <cairo.h>
#include <emmintrin.h>
#include <pango/pangocairo.h>
#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ranges>

#include "Slate/SlateBilinear.h"
#include "Slate/SlateDrawList.h"
#include "Slate/SlateImage.h"
#include "Slate/SlateMaskCache.h"
#include "Slate/SlateRowBands.h"
#include "Slate/TextLayout.h"

static_assert(std::endian::native == std::endian::little, "the interface image is BGRA in memory only on little-endian machines");

namespace {
cairo_t* Cr(void* P) { return static_cast<cairo_t*>(P); }

// The corner radii (top left, top right, bottom right, bottom left) a rounded rectangle is
// drawn with: none negative, none past half its shorter side.
FVector4 CornersOf(const FSlateRect& R, const FVector4& Radii) {
  const double Limit = std::max(0.0, std::min(R.Width(), R.Height()) * 0.5);
  return {std::clamp(Radii.X, 0.0, Limit), std::clamp(Radii.Y, 0.0, Limit), std::clamp(Radii.Z, 0.0, Limit), std::clamp(Radii.W, 0.0, Limit)};
}

// A rectangle with rounded corners as the path.
void AddRoundedPath(cairo_t* C, const FSlateRect& R, const FVector4& Radii) {
  const FVector4 Corners = CornersOf(R, Radii);
  const double TL = Corners.X, TR = Corners.Y, BR = Corners.Z, BL = Corners.W;
  cairo_new_path(C);
  if (TL + TR + BR + BL <= 0) {
    cairo_rectangle(C, R.Left, R.Top, R.Width(), R.Height());
    return;
  }
  cairo_new_sub_path(C);
  cairo_arc(C, R.Right - TR, R.Top + TR, TR, -PiValue / 2, 0);
  cairo_arc(C, R.Right - BR, R.Bottom - BR, BR, 0, PiValue / 2);
  cairo_arc(C, R.Left + BL, R.Bottom - BL, BL, PiValue / 2, PiValue);
  cairo_arc(C, R.Left + TL, R.Top + TL, TL, PiValue, PiValue * 1.5);
  cairo_close_path(C);
}

// The pixels of Bounds split by a rounded rectangle: those it wholly covers (two boxes: the
// rectangle without its corner rows, and without its corner columns) and the rest, the rim.
struct FRoundedSplit {
  cairo_region_t* Whole = cairo_region_create();
  cairo_region_t* Rim = nullptr;
  FRoundedSplit(const FSlateRect& R, const FVector4& Radii, const cairo_rectangle_int_t& Bounds) {
    Rim = cairo_region_create_rectangle(&Bounds);
    const FVector4 Corners = CornersOf(R, Radii);
    const double TL = Corners.X, TR = Corners.Y, BR = Corners.Z, BL = Corners.W;
    auto Inside = [&](double L, double T, double Right, double B) {
      const int IL = std::clamp(static_cast<int>(std::ceil(L)), Bounds.x, Bounds.x + Bounds.width);
      const int IT = std::clamp(static_cast<int>(std::ceil(T)), Bounds.y, Bounds.y + Bounds.height);
      const int IR = std::clamp(static_cast<int>(std::floor(Right)), Bounds.x, Bounds.x + Bounds.width);
      const int IB = std::clamp(static_cast<int>(std::floor(B)), Bounds.y, Bounds.y + Bounds.height);
      return cairo_rectangle_int_t{IL, IT, std::max(0, IR - IL), std::max(0, IB - IT)};
    };
    const cairo_rectangle_int_t Boxes[] = {Inside(R.Left, R.Top + std::max(TL, TR), R.Right, R.Bottom - std::max(BL, BR)),
                                           Inside(R.Left + std::max(TL, BL), R.Top, R.Right - std::max(TR, BR), R.Bottom)};
    for (const cairo_rectangle_int_t& Box : Boxes)
      if (Box.width > 0 && Box.height > 0) {
        cairo_region_subtract_rectangle(Rim, &Box);
        cairo_region_union_rectangle(Whole, &Box);
      }
  }
  ~FRoundedSplit() {
    cairo_region_destroy(Whole);
    cairo_region_destroy(Rim);
  }
  FRoundedSplit(const FRoundedSplit&) = delete;
  FRoundedSplit& operator=(const FRoundedSplit&) = delete;
};

FSlateRect Grown(const FSlateRect& R, double By) { return {R.Left - By, R.Top - By, R.Right + By, R.Bottom + By}; }

// The smallest rectangle holding both; an empty one holds nothing.
FSlateRect Spanning(const FSlateRect& A, const FSlateRect& B) {
  if (A.IsEmpty()) return B;
  if (B.IsEmpty()) return A;
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// A region's boxes as the path.
void AddRegionPath(cairo_t* C, const cairo_region_t* Region) {
  cairo_new_path(C);
  for (int I = 0, N = cairo_region_num_rectangles(Region); I < N; ++I) {
    cairo_rectangle_int_t Box;
    cairo_region_get_rectangle(Region, I, &Box);
    cairo_rectangle(C, Box.x, Box.y, Box.width, Box.height);
  }
}

// The clip in force as boxes of whole pixels (within the image); null when it is not one (a
// rounded clip, a fraction of a pixel).
cairo_region_t* WholePixelClip(cairo_t* C, int Width, int Height) {
  cairo_rectangle_list_t* Clip = cairo_copy_clip_rectangle_list(C);
  bool bBoxes = Clip->status == CAIRO_STATUS_SUCCESS;
  cairo_region_t* Inside = cairo_region_create();
  for (int I = 0; bBoxes && I < Clip->num_rectangles; ++I) {
    const cairo_rectangle_t& R = Clip->rectangles[I];
    bBoxes = R.x == std::floor(R.x) && R.y == std::floor(R.y) && R.width == std::floor(R.width) && R.height == std::floor(R.height);
    const cairo_rectangle_int_t Box{static_cast<int>(R.x), static_cast<int>(R.y), static_cast<int>(R.width), static_cast<int>(R.height)};
    cairo_region_union_rectangle(Inside, &Box);
  }
  cairo_rectangle_list_destroy(Clip);
  if (!bBoxes) {
    cairo_region_destroy(Inside);
    return nullptr;
  }
  const cairo_rectangle_int_t All{0, 0, Width, Height};
  cairo_region_intersect_rectangle(Inside, &All);
  return Inside;
}

std::vector<cairo_rectangle_int_t> BoxesOf(const cairo_region_t* Region) {
  std::vector<cairo_rectangle_int_t> Boxes(static_cast<size_t>(cairo_region_num_rectangles(Region)));
  for (int I = 0; I < static_cast<int>(Boxes.size()); ++I) cairo_region_get_rectangle(Region, I, &Boxes[static_cast<size_t>(I)]);
  return Boxes;
}

// Copies pixels into the boxes of an image, in bands of rows: the pixel at x, y comes from the
// source's pixel at x - X, y - Y (the boxes lie inside the source there).
void CopyBoxes(const uint8_t* From, int FromStride, int X, int Y, uint8_t* To, int ToStride, const cairo_region_t* Boxes) {
  const std::vector<cairo_rectangle_int_t> Copied = BoxesOf(Boxes);
  cairo_rectangle_int_t Extents;
  cairo_region_get_extents(Boxes, &Extents);
  FSlateRowBands::Run(Extents.y, Extents.y + Extents.height, Extents.width, [&](int32_t Top, int32_t Bottom) {
    for (const cairo_rectangle_int_t& Box : Copied)
      for (int Row = std::max(Box.y, Top); Row < std::min(Box.y + Box.height, Bottom); ++Row)
        std::memcpy(To + static_cast<size_t>(Row) * ToStride + static_cast<size_t>(Box.x) * 4,
                    From + static_cast<size_t>(Row - Y) * FromStride + static_cast<size_t>(Box.x - X) * 4, static_cast<size_t>(Box.width) * 4);
  });
}

// Bilinear scaling by pixman itself, with one transform for every box drawn: each pixel's value
// then depends on nothing but where it lies. (Through cairo, each drawing folds a part of the
// offset into pixman's by where the drawing lies, which moves a few pixels by one between
// drawing all of an area and drawing part of it.) Source position = destination position x
// Scale + Offset, in pixman's fixed point; the boxes are in the destination's pixels. Scaling up
// goes to ScaleUpBilinear, which gives pixman's pixels in about two thirds of the time.
void ScaleBilinear(const uint8_t* Source, int SourceW, int SourceH, int SourceStride, uint8_t* To, int ToW, int ToH, int ToStride, pixman_fixed_t ScaleX,
                   pixman_fixed_t ScaleY, pixman_fixed_t OffsetX, pixman_fixed_t OffsetY, const cairo_region_t* Boxes) {
  std::vector<cairo_rectangle_int_t> Drawn;
  if (!Boxes) Drawn.push_back({0, 0, ToW, ToH});
  else
    for (int I = 0, N = cairo_region_num_rectangles(Boxes); I < N; ++I) {
      cairo_rectangle_int_t Box;
      cairo_region_get_rectangle(Boxes, I, &Box);
      if (Box.width > 0 && Box.height > 0) Drawn.push_back(Box);
    }
  if (Drawn.empty()) return;
  int Top = ToH, Bottom = 0, Widest = 0;
  for (const cairo_rectangle_int_t& Box : Drawn) {
    Top = std::min(Top, Box.y);
    Bottom = std::max(Bottom, Box.y + Box.height);
    Widest = std::max(Widest, Box.width);
  }
  // In bands of rows, each with pixman images of its own (pixman readies an image's state as
  // it first draws with it): every row is worked out alone, so bands give the same pixels.
  // Sampling down reads far apart in the source, and costs more a pixel than scaling up.
  const int64_t WorkPerRow = static_cast<int64_t>(Widest) * (ScaleX > pixman_fixed_1 ? 8 : 2);
  const bool bUp = ScaleX <= pixman_fixed_1 && ScaleY <= pixman_fixed_1;
  FSlateRowBands::Run(Top, Bottom, WorkPerRow, [&](int32_t BandTop, int32_t BandBottom) {
    if (bUp) {
      for (const cairo_rectangle_int_t& Box : Drawn) {
        const int Y0 = std::max(Box.y, BandTop), Y1 = std::min(Box.y + Box.height, BandBottom);
        if (Y1 > Y0) ScaleUpBilinear(Source, SourceW, SourceH, SourceStride, To, ToStride, Box.x, Y0, Box.width, Y1 - Y0, {ScaleX, ScaleY, OffsetX, OffsetY});
      }
      return;
    }
    pixman_image_t* From = pixman_image_create_bits(PIXMAN_a8r8g8b8, SourceW, SourceH,
                                                    reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(Source)), SourceStride);
    pixman_image_t* Into = pixman_image_create_bits(PIXMAN_a8r8g8b8, ToW, ToH, reinterpret_cast<uint32_t*>(To), ToStride);
    pixman_transform_t Transform;
    pixman_transform_init_identity(&Transform);
    Transform.matrix[0][0] = ScaleX;
    Transform.matrix[0][2] = OffsetX;
    Transform.matrix[1][1] = ScaleY;
    Transform.matrix[1][2] = OffsetY;
    pixman_image_set_transform(From, &Transform);
    pixman_image_set_filter(From, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(From, PIXMAN_REPEAT_PAD);
    for (const cairo_rectangle_int_t& Box : Drawn) {
      const int Y0 = std::max(Box.y, BandTop), Y1 = std::min(Box.y + Box.height, BandBottom);
      if (Y1 > Y0) pixman_image_composite32(PIXMAN_OP_SRC, From, nullptr, Into, Box.x, Y0, 0, 0, Box.x, Y0, Box.width, Y1 - Y0);
    }
    pixman_image_unref(From);
    pixman_image_unref(Into);
  });
}

// The tiles of the destination boxes in which bilinear scaling (positions as in ScaleBilinear)
// reads only clear source pixels. Each tile's source span is taken two pixels wider on every
// side than the filter reaches, so a tile is never called clear wrongly.
cairo_region_t* ClearTiles(const uint8_t* Source, int SourceW, int SourceH, pixman_fixed_t ScaleX, pixman_fixed_t ScaleY, pixman_fixed_t OffsetX,
                           pixman_fixed_t OffsetY, const cairo_region_t* Boxes) {
  constexpr int Tile = 32;
  cairo_region_t* Clear = cairo_region_create();
  auto Span = [](int From, int To, pixman_fixed_t Scale, pixman_fixed_t Offset, int Size) {
    const double A = pixman_fixed_to_double(Scale) * From + pixman_fixed_to_double(Offset);
    const double B = pixman_fixed_to_double(Scale) * To + pixman_fixed_to_double(Offset);
    return std::pair{std::clamp(static_cast<int>(std::floor(A)) - 2, 0, Size - 1), std::clamp(static_cast<int>(std::ceil(B)) + 2, 0, Size - 1)};
  };
  cairo_rectangle_int_t Extents;
  cairo_region_get_extents(Boxes, &Extents);
  for (int TY = Extents.y; TY < Extents.y + Extents.height; TY += Tile) {
    const int TH = std::min(Tile, Extents.y + Extents.height - TY);
    const auto [Y0, Y1] = Span(TY, TY + TH, ScaleY, OffsetY, SourceH);
    for (int TX = Extents.x; TX < Extents.x + Extents.width; TX += Tile) {
      const int TW = std::min(Tile, Extents.x + Extents.width - TX);
      const auto [X0, X1] = Span(TX, TX + TW, ScaleX, OffsetX, SourceW);
      bool bClear = true;
      for (int Y = Y0; bClear && Y <= Y1; ++Y) {
        const uint8_t* Row = Source + (static_cast<size_t>(Y) * SourceW + X0) * 4;
        const size_t Bytes = static_cast<size_t>(X1 - X0 + 1) * 4;
        bClear = Row[0] == 0 && std::memcmp(Row, Row + 1, Bytes - 1) == 0;
      }
      if (!bClear) continue;
      const cairo_rectangle_int_t Box{TX, TY, TW, TH};
      cairo_region_union_rectangle(Clear, &Box);
    }
  }
  return Clear;
}

// Two passes of a running-sum box blur (a tent, close enough to a gaussian) over premultiplied
// pixels, each pass across the rows and then down the columns; both walk memory in order. The
// edge pixels stand in for what lies beyond the edges. Sums fit 16 bits (a window of at most 257
// bytes of 255), so eight of them go in one SSE2 register and the division by the window is
// the high half of one multiplication; rows go to Scratch and come back, so nothing is copied
// whole.
void BoxBlur(std::vector<uint8_t>& Pixels, std::vector<uint8_t>& Scratch, int W, int H, int Radius) {
  Radius = std::min(Radius, 128);
  const int Window = Radius * 2 + 1;
  const uint32_t Inverse = (1u << 16) / static_cast<uint32_t>(Window) + 1;
  const size_t Row = static_cast<size_t>(W) * 4;
  Scratch.resize(Pixels.size());
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Scale = _mm_set1_epi16(static_cast<short>(Inverse));
  // A pixel of each of two rows, as 16-bit sums' lanes: the first row's in the low four.
  auto Widen = [Zero](const uint8_t* A, const uint8_t* B) {
    int32_t First, Second;
    std::memcpy(&First, A, 4);
    std::memcpy(&Second, B, 4);
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(First), _mm_cvtsi32_si128(Second)), Zero);
  };
  // The rows' pass in bands of rows, the columns' pass in bands of columns (handed out as rows
  // of a transposed count): each sum runs along one row or one column only, so the split
  // changes nothing.
  const int32_t ColumnBlocks = static_cast<int32_t>((Row + 15) / 16);
  // Four passes, each waiting for all of its bands: a small picture (a window's blur at a quarter
  // of its size) is blurred sooner on one thread than with the wakes and waits of bands.
  for (int Pass = 0; Pass < 2; ++Pass) {
    // Two rows at a time, one in each half of the sums (a row's sums fill only four lanes); a
    // last row alone goes with itself.
    FSlateRowBands::Run(0, H, W, [&](int32_t Top, int32_t Bottom) {
      for (int Y = Top; Y < Bottom; Y += 2) {
        const size_t Second = static_cast<size_t>(std::min(Y + 1, Bottom - 1));
        const uint8_t* In = &Pixels[Row * static_cast<size_t>(Y)];
        const uint8_t* In2 = &Pixels[Row * Second];
        uint8_t* Out = &Scratch[Row * static_cast<size_t>(Y)];
        uint8_t* Out2 = &Scratch[Row * Second];
        auto At = [In, In2, W, &Widen](int X) {
          const size_t Clamped = static_cast<size_t>(std::clamp(X, 0, W - 1)) * 4;
          return Widen(In + Clamped, In2 + Clamped);
        };
        __m128i Sum = Zero;
        for (int I = -Radius; I <= Radius; ++I) Sum = _mm_add_epi16(Sum, At(I));
        for (int X = 0; X < W; ++X) {
          const __m128i Values = _mm_packus_epi16(_mm_mulhi_epu16(Sum, Scale), Zero);
          const int32_t Value = _mm_cvtsi128_si32(Values), Value2 = _mm_cvtsi128_si32(_mm_srli_si128(Values, 4));
          std::memcpy(Out + static_cast<size_t>(X) * 4, &Value, 4);
          std::memcpy(Out2 + static_cast<size_t>(X) * 4, &Value2, 4);
          // Away from the edges the window's ends need no clamping.
          if (X >= Radius && X + Radius + 1 < W) {
            const size_t Add = static_cast<size_t>(X + Radius + 1) * 4, Sub = static_cast<size_t>(X - Radius) * 4;
            Sum = _mm_sub_epi16(_mm_add_epi16(Sum, Widen(In + Add, In2 + Add)), Widen(In + Sub, In2 + Sub));
          } else {
            Sum = _mm_sub_epi16(_mm_add_epi16(Sum, At(X + Radius + 1)), At(X - Radius));
          }
        }
      }
    });
    FSlateRowBands::Run(0, ColumnBlocks, static_cast<int64_t>(H) * 4, [&](int32_t FirstBlock, int32_t EndBlock) {
      const size_t From = static_cast<size_t>(FirstBlock) * 16, Until = std::min(Row, static_cast<size_t>(EndBlock) * 16);
      std::vector<uint16_t> Sums(Until - From + 16, 0);
      for (int I = -Radius; I <= Radius; ++I) {
        const uint8_t* In = &Scratch[Row * static_cast<size_t>(std::clamp(I, 0, H - 1))];
        for (size_t K = From; K < Until; ++K) Sums[K - From] = static_cast<uint16_t>(Sums[K - From] + In[K]);
      }
      for (int Y = 0; Y < H; ++Y) {
        uint8_t* Out = &Pixels[Row * static_cast<size_t>(Y)];
        const uint8_t* Add = &Scratch[Row * static_cast<size_t>(std::min(Y + Radius + 1, H - 1))];
        const uint8_t* Sub = &Scratch[Row * static_cast<size_t>(std::max(Y - Radius, 0))];
        size_t K = From;
        for (; K + 16 <= Until; K += 16) {
          uint16_t* S = &Sums[K - From];
          __m128i Low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S));
          __m128i High = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + 8));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + K), _mm_packus_epi16(_mm_mulhi_epu16(Low, Scale), _mm_mulhi_epu16(High, Scale)));
          const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Add + K));
          const __m128i Sb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Sub + K));
          Low = _mm_sub_epi16(_mm_add_epi16(Low, _mm_unpacklo_epi8(A, Zero)), _mm_unpacklo_epi8(Sb, Zero));
          High = _mm_sub_epi16(_mm_add_epi16(High, _mm_unpackhi_epi8(A, Zero)), _mm_unpackhi_epi8(Sb, Zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(S), Low);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(S + 8), High);
        }
        for (; K < Until; ++K) {
          uint16_t& S = Sums[K - From];
          Out[K] = static_cast<uint8_t>((S * Inverse) >> 16);
          S = static_cast<uint16_t>(S + Add[K] - Sub[K]);
        }
      }
    });
  }
}
}  // namespace

FSlateDrawer::FSlateDrawer(FSlateImage& InTarget, FSlateMaskCache* InMasks, FSlateDrawList* InLast)
    : Target(InTarget), Masks(InMasks), Last(InLast) {
  Surface = Target.GetSurface();
  Pixels = Target.GetMutablePixels();
  Width = Target.GetWidth(), Height = Target.GetHeight(), Stride = Target.GetStride();
  RowTop = 0, RowBottom = Height;
  Cairo = cairo_create(static_cast<cairo_surface_t*>(Surface));
  if (Last) Recording = std::make_unique<FSlateDrawList>();
}

FSlateDrawer::FSlateDrawer(const FSlateDrawer& Whole, int32_t Top, int32_t Bottom)
    : Target(Whole.Target), Masks(Whole.Masks), Mode(EMode::Band), bOwnsSurface(true), Pixels(Whole.Pixels), Width(Whole.Width),
      Height(Whole.Height), Stride(Whole.Stride), RowTop(Top), RowBottom(Bottom), Prepared(Whole.Prepared) {
  // A surface of its own over all of the image's pixels (so that every call lands on the same
  // pixel positions as on one thread), clipped to the band's rows.
  Surface = cairo_image_surface_create_for_data(Pixels, CAIRO_FORMAT_ARGB32, Width, Height, Stride);
  Cairo = cairo_create(static_cast<cairo_surface_t*>(Surface));
  cairo_rectangle(Cr(Cairo), 0, Top, Width, Bottom - Top);
  cairo_clip(Cr(Cairo));
}

FSlateDrawer::~FSlateDrawer() {
  if (Recording) Finish();
  while (GroupDepth > 0) DoPopOpacity();
  while (ClipDepth > 0) DoPopClip();
  cairo_destroy(Cr(Cairo));
  if (bOwnsSurface) cairo_surface_destroy(static_cast<cairo_surface_t*>(Surface));
}

namespace {
// How the first thing drawn can stand in for clearing the image: an opaque fill of all of it
// leaves nothing of what was there, and a picture over all of it at full opacity, drawn as a
// copy, gives what drawing it over a cleared image gives.
enum class EFirstCover { None, OpaqueFill, Picture };
EFirstCover CoverOf(const FSlateDrawCommand& C, int32_t Width, int32_t Height) {
  if (!(C.Rect.Left <= 0 && C.Rect.Top <= 0 && C.Rect.Right >= Width && C.Rect.Bottom >= Height)) return EFirstCover::None;
  if (!(C.Bounds.Left <= 0 && C.Bounds.Top <= 0 && C.Bounds.Right >= Width && C.Bounds.Bottom >= Height)) return EFirstCover::None;
  if (C.Op == ESlateDrawOp::FillRect) return C.Color.A >= 1 ? EFirstCover::OpaqueFill : EFirstCover::None;
  if (C.Op != ESlateDrawOp::Brush || C.Brush.DrawsNothing() || C.Brush.Vector) return EFirstCover::None;
  const bool bSquare = C.Brush.DrawAs != ESlateBrushDrawType::RoundedBox ||
                       (C.Brush.OutlineSettings.RoundingType == ESlateBrushRoundingType::FixedRadius && C.Brush.OutlineSettings.CornerRadii == FVector4{});
  const float Alpha = (C.Brush.TintColor.GetColor(C.Foreground) * C.Color).A;
  if (!bSquare || Alpha < 1) return EFirstCover::None;
  if (!C.Brush.Texture) return EFirstCover::OpaqueFill;
  return C.Brush.Texture->IsValid() ? EFirstCover::Picture : EFirstCover::None;
}

bool Meets(const FSlateRect& R, const std::vector<int32_t>& Boxes) {
  for (size_t I = 0; I + 3 < Boxes.size(); I += 4)
    if (R.Left < Boxes[I] + Boxes[I + 2] && R.Right > Boxes[I] && R.Top < Boxes[I + 1] + Boxes[I + 3] && R.Bottom > Boxes[I + 1]) return true;
  return false;
}
}  // namespace

// A mask or a picture's pixels as a band reads them: memory nobody writes while bands paint,
// which each band wraps in a surface of its own (no cairo or pixman object is shared between
// threads: pixman counts an image's users without atomics).
struct FSlatePreparedPixels {
  uint8_t* Data = nullptr;
  int W = 0, H = 0, Stride = 0, X = 0, Y = 0;
};

// What one call takes from caches shared between frames, looked up on the game thread before
// the bands paint it.
struct FSlatePreparedCall {
  FSlatePreparedPixels Masks[2];  // in the order the call takes them
  FSlatePreparedPixels Raster;    // an icon's, or a picture's kept scaled copy
  void* HeldRaster = nullptr;     // held until the bands are done (an icon asked at another size lets its raster go)
  bool bSerial = false;           // painted on the game thread between the bands' runs
  // A blur read and worked out between the runs, its rim drawn there: the bands draw its
  // pixels wholly inside, scaled up or copied from the kept picture.
  bool bBandsDrawWhole = false, bWholeFromUpscaled = false;
};

namespace {
// The pixels of the window a blur reads and covers.
struct FBlurArea {
  int X0 = 0, Y0 = 0, W = 0, H = 0;
  // Whether the cache holds a blur of this area and shape.
  bool HeldBy(const FBlurCache& Blur, const FBlurShape& Shape) const {
    return Blur.X0 == X0 && Blur.Y0 == Y0 && Blur.W == W && Blur.H == H && Blur.Factor == Shape.Factor && Blur.Radius == Shape.Radius;
  }
};
FBlurArea BlurAreaOf(const FSlateRect& Rect, int Width, int Height) {
  const int X0 = std::clamp(static_cast<int>(std::floor(Rect.Left)), 0, Width);
  const int Y0 = std::clamp(static_cast<int>(std::floor(Rect.Top)), 0, Height);
  const int X1 = std::clamp(static_cast<int>(std::ceil(Rect.Right)), 0, Width);
  const int Y1 = std::clamp(static_cast<int>(std::ceil(Rect.Bottom)), 0, Height);
  return {X0, Y0, X1 - X0, Y1 - Y0};
}
}  // namespace

struct FSlateDrawer::FReplay {
  const std::vector<FSlateDrawCommand>& Commands;
  const FSlateDamage& Found;
  // Where each opacity group ends, and what it draws over.
  std::vector<size_t> GroupEnd;
  std::vector<FSlateRect> GroupBounds;
  const FSlateDrawCommand* First = nullptr;
  EFirstCover Cover = EFirstCover::None;
  bool bWhole = false, bAdded = false;
};

bool FSlateDrawer::Finish() {
  if (!Recording) return false;
  // A group left open is closed, as the immediate drawer closes it at its end.
  while (RecordedGroups > 0) PopOpacity();
  std::unique_ptr<FSlateDrawList> List = std::move(Recording);
  List->Width = Target.GetWidth();
  List->Height = Target.GetHeight();
  const FSlateDamage Found = Last->DamageFrom(*List);
  if (!Found.Any()) return false;
  const std::vector<FSlateDrawCommand>& Commands = List->Commands;
  FReplay Frame{Commands, Found, {}, {}};
  Frame.bWhole = Found.bWhole;
  // Calls only added on top: painted over the image as it is, everything they touch.
  Frame.bAdded = Found.PaintFrom > 0;
  for (const FSlateDrawCommand& Command : Commands)
    if (Command.Op != ESlateDrawOp::PushClip && Command.Op != ESlateDrawOp::PopClip) {
      Frame.First = &Command;
      break;
    }
  const EFirstCover FirstCover = Frame.First ? CoverOf(*Frame.First, List->Width, List->Height) : EFirstCover::None;
  Frame.Cover = Frame.bWhole ? FirstCover : EFirstCover::None;
  // Each opacity group is drawn into a surface only as large as what is drawn inside it; a
  // group that draws nothing (or nothing one can see) is left out.
  Frame.GroupEnd.assign(Commands.size(), Commands.size());
  Frame.GroupBounds.resize(Commands.size());
  for (std::vector<size_t> Open; size_t I : std::views::iota(size_t{0}, Commands.size())) {
    if (Commands[I].Op == ESlateDrawOp::PushOpacity) Open.push_back(I);
    else if (Commands[I].Op == ESlateDrawOp::PopOpacity && !Open.empty()) {
      Frame.GroupEnd[Open.back()] = I;
      Open.pop_back();
    } else if (Commands[I].Op != ESlateDrawOp::PushClip && Commands[I].Op != ESlateDrawOp::PopClip && !Commands[I].Bounds.IsEmpty()) {
      for (size_t Group : Open) Frame.GroupBounds[Group] = Spanning(Frame.GroupBounds[Group], Commands[I].Bounds);
    }
  }
  cairo_save(Cr(Cairo));
  if (!ReplayInBands(Frame)) {
    BeginFrame(Frame, true);
    Replay(Frame, Found.PaintFrom, Commands.size());
  }
  while (GroupDepth > 0) DoPopOpacity();
  while (ClipDepth > 0) DoPopClip();
  cairo_restore(Cr(Cairo));
  // Every later call draws over (a blur copies back what it read of opaque pixels), so an
  // opaque fill first leaves every pixel opaque. A picture drawn first may hold transparency.
  Target.SetOpaque(FirstCover == EFirstCover::OpaqueFill);
  List->bPainted = true;
  *Last = std::move(*List);
  return true;
}

void FSlateDrawer::BeginFrame(const FReplay& Frame, bool bClear) {
  cairo_t* C = Cr(Cairo);
  // Only the damaged pixels are cleared and painted again; what lies outside them is what the
  // same calls painted before.
  if (Frame.bWhole) {
    if (!bClear || Frame.Cover != EFirstCover::None) return;
    if (Mode != EMode::Band) return Target.Clear();
    cairo_save(C);
    cairo_set_operator(C, CAIRO_OPERATOR_CLEAR);
    cairo_paint(C);
    cairo_restore(C);
  } else if (!Frame.bAdded) {
    const std::vector<int32_t>& Damage = Frame.Found.Boxes;
    cairo_new_path(C);
    for (size_t I = 0; I + 3 < Damage.size(); I += 4) cairo_rectangle(C, Damage[I], Damage[I + 1], Damage[I + 2], Damage[I + 3]);
    cairo_clip(C);
    if (!bClear) return;
    cairo_set_operator(C, CAIRO_OPERATOR_CLEAR);
    cairo_paint(C);
    cairo_set_operator(C, CAIRO_OPERATOR_OVER);
  }
}

void FSlateDrawer::Replay(const FReplay& Frame, size_t From, size_t To) {
  const std::vector<FSlateDrawCommand>& Commands = Frame.Commands;
  const std::vector<int32_t>& Damage = Frame.Found.Boxes;
  const bool bAll = Frame.bWhole || Frame.bAdded;
  // A band paints only what reaches its rows.
  auto InRows = [this](const FSlateRect& R) { return Mode != EMode::Band || (R.Bottom > RowTop && R.Top < RowBottom); };
  for (size_t I = From; I < To; ++I) {
    const FSlateDrawCommand& Command = Commands[I];
    const bool bReaches = (bAll || Meets(Command.Bounds, Damage)) && InRows(Command.Bounds);
    if (Prepared) {
      Call = &(*Prepared)[I];
      UsedMasks = 0;
    }
    switch (Command.Op) {
      case ESlateDrawOp::Brush:
        bReplacing = Frame.Cover == EFirstCover::Picture && &Command == Frame.First;
        if (bReaches) DoBrushRect(Command.Brush, Command.Rect, Command.Scale, Command.Color, Command.Foreground);
        bReplacing = false;
        break;
      case ESlateDrawOp::Text:
        if (bReaches && Command.Layout) DoText(*Command.Layout, Command.At, Command.Scale, Command.Color);
        break;
      case ESlateDrawOp::FillRect:
        if (bReaches) DoFillRect(Command.Rect, Command.Color);
        break;
      case ESlateDrawOp::FillCircle:
        if (bReaches) DoFillCircle(Command.Rect.GetCenter(), Command.Rect.Width() * 0.5, Command.Color);
        break;
      case ESlateDrawOp::PushClip:
        if (Mode != EMode::Prepare) DoPushClip(Command.Rect);
        break;
      case ESlateDrawOp::PopClip:
        if (Mode != EMode::Prepare) DoPopClip();
        break;
      case ESlateDrawOp::PushOpacity: {
        const FSlateRect& U = Frame.GroupBounds[I];
        if (Frame.GroupEnd[I] < Commands.size() && (Command.Amount <= 0 || U.IsEmpty() || !(bAll || Meets(U, Damage)) || !InRows(U))) {
          I = Frame.GroupEnd[I];  // its pop is skipped with it
          break;
        }
        if (Mode == EMode::Prepare) {
          ++GroupDepth;
          break;
        }
        DoPushClip({std::floor(U.Left), std::floor(U.Top), std::ceil(U.Right), std::ceil(U.Bottom)});
        DoPushOpacity(Command.Amount);
        break;
      }
      case ESlateDrawOp::PopOpacity:
        if (Mode == EMode::Prepare) {
          GroupDepth = std::max(0, GroupDepth - 1);
          break;
        }
        DoPopOpacity();
        DoPopClip();
        break;
      case ESlateDrawOp::Blur:
        // Damage under the part a clip hides changes what it reads: it samples again there.
        if (Mode == EMode::Band) {
          if (!bReaches) break;
          if (Call->bBandsDrawWhole) DrawBlurred(*Command.Blur, Command.Rect, Command.Radii, Call->bWholeFromUpscaled, true);
          else DrawBlurred(*Command.Blur, Command.Rect, Command.Radii, true);
        } else if (bReaches || Meets(Command.Rect, Damage)) {
          if (Mode == EMode::Prepare) Call->bSerial = !PrepareKeptBlur(Command, Frame.Found.Backdrops[I], bAll);
          else (void)DoBlur(Command.Rect, Command.Amount, Command.Radii, Command.Blur, Frame.Found.Backdrops[I], bAll ? nullptr : &Damage);
        }
        break;
    }
    // A call painted between the bands' runs cannot lie inside a group (each band has its own).
    if (Mode == EMode::Prepare && Call->bSerial && GroupDepth > 0) bCannotBand = true;
  }
}

bool FSlateDrawer::PrepareKeptBlur(const FSlateDrawCommand& Command, EBlurBackdrop Backdrop, bool bAllOfIt) {
  if (!Command.Blur || Backdrop != EBlurBackdrop::Kept) return false;
  FBlurCache& Blur = *Command.Blur;
  const FBlurArea Area = BlurAreaOf(Command.Rect, Width, Height);
  if (Area.W <= 0 || Area.H <= 0) return false;
  const bool bKept = Area.HeldBy(Blur, BlurShapeOf(Area.W, Area.H, Command.Amount)) && !Blur.Blurred.empty();
  // As DoBlur draws it: over only the damage it is scaled up there, not copied.
  if (!bKept || (Blur.Upscaled.empty() && !bAllOfIt)) return false;
  if (Blur.Upscaled.empty()) {
    Blur.Upscaled.resize(static_cast<size_t>(Blur.W) * Blur.H * 4);
    ScaleUpKept(Blur, nullptr);
  }
  return true;
}

bool FSlateDrawer::ReplayInBands(const FReplay& Frame) {
  // Painting a frame in bands pays when it paints much of the window: every band goes through
  // the calls that reach its rows, each with its own cairo context clipped to them.
  constexpr int64_t BandedFromPixels = 512 * 1024;
  if (!Masks || Mode != EMode::Paint || FSlateRowBands::GetMostBands() <= 1) return false;
  const std::vector<FSlateDrawCommand>& Commands = Frame.Commands;
  const size_t From = Frame.Found.PaintFrom, To = Commands.size();
  FSlateRect Painted;
  if (Frame.bWhole) Painted = {0, 0, static_cast<double>(Width), static_cast<double>(Height)};
  else if (Frame.bAdded) {
    for (size_t I = From; I < To; ++I)
      if (!Commands[I].Bounds.IsEmpty()) Painted = Spanning(Painted, Commands[I].Bounds);
  } else {
    const std::vector<int32_t>& Damage = Frame.Found.Boxes;
    for (size_t I = 0; I + 3 < Damage.size(); I += 4) Painted = Spanning(Painted, {static_cast<double>(Damage[I]), static_cast<double>(Damage[I + 1]),
                                                                                 static_cast<double>(Damage[I] + Damage[I + 2]),
                                                                                 static_cast<double>(Damage[I + 1] + Damage[I + 3])});
  }
  const int32_t Top = std::clamp(static_cast<int32_t>(std::floor(Painted.Top)), 0, Height);
  const int32_t Bottom = std::clamp(static_cast<int32_t>(std::ceil(Painted.Bottom)), 0, Height);
  const int32_t Left = std::clamp(static_cast<int32_t>(std::floor(Painted.Left)), 0, Width);
  const int32_t Right = std::clamp(static_cast<int32_t>(std::ceil(Painted.Right)), 0, Width);
  if (Painted.IsEmpty() || static_cast<int64_t>(Right - Left) * (Bottom - Top) < BandedFromPixels) return false;
  // A call over a pixel costs several copies of it. Twice as many bands as threads: the calls
  // crowd where a card lies, and a thread that is done with its band takes the next.
  const int32_t Threads = FSlateRowBands::BandsFor(Bottom - Top, static_cast<int64_t>(Right - Left) * 4);
  if (Threads < 2) return false;
  const int32_t Bands = std::min(2 * Threads, (Bottom - Top) / 32 + 1);
  // What the calls take from the caches is looked up here, on the game thread, so the bands
  // only read it.
  std::vector<FSlatePreparedCall> Calls(Commands.size());
  Prepared = &Calls;
  Mode = EMode::Prepare;
  bCannotBand = false;
  Replay(Frame, From, To);
  Mode = EMode::Paint;
  GroupDepth = 0;
  const bool bBanded = !bCannotBand;
  if (bBanded) {
    std::vector<std::unique_ptr<FSlateDrawer>> BandDrawers;
    for (int32_t Band = 0; Band < Bands; ++Band)
      BandDrawers.emplace_back(new FSlateDrawer(*this, FSlateRowBands::RowOf(Top, Bottom, Bands, Band), FSlateRowBands::RowOf(Top, Bottom, Bands, Band + 1)));
    BeginFrame(Frame, false);
    cairo_surface_flush(static_cast<cairo_surface_t*>(Surface));
    // Each band clears what is painted again of its rows in its first run, on its own thread
    // (clearing the window is a frame's largest single write); a frame starting with a call
    // painted here has its bands clear first, when they clear anything.
    const bool bBandsClear = Frame.bWhole ? Frame.Cover == EFirstCover::None : !Frame.bAdded;
    bool bBegun = false;
    // Runs of calls the bands paint, and between them the calls that read what all the bands
    // painted before them (a blur sampling what lies under it) or whose pixels depend on where
    // a drawing starts (a picture scaled by cairo), painted here with the clips of the runs.
    for (size_t I = From; I < To;) {
      size_t End = I;
      while (End < To && !Calls[End].bSerial) ++End;
      if (End > I || (!bBegun && bBandsClear)) {
        auto PaintBand = [&](int32_t Band) {
          FSlateDrawer& Drawer = *BandDrawers[static_cast<size_t>(Band)];
          if (!bBegun) Drawer.BeginFrame(Frame, true);
          Drawer.Replay(Frame, I, End);
        };
        // A run whose calls reach little of the window (a card's contents over its scrim) is
        // painted here, band after band: waking helpers costs more than it saves there, and a
        // helper that lost its core would hold the frame.
        FSlateRect Reached;
        for (size_t K = I; K < End; ++K)
          if (const FSlateDrawCommand& Command = Commands[K]; Command.Op != ESlateDrawOp::PushClip && Command.Op != ESlateDrawOp::PopClip &&
                                                              Command.Op != ESlateDrawOp::PushOpacity && Command.Op != ESlateDrawOp::PopOpacity)
            Reached = Spanning(Reached, Command.Bounds);
        constexpr double AloneUpToPixels = 256 * 1024;
        const bool bAlone = (bBegun || !bBandsClear) && Reached.Width() * Reached.Height() <= AloneUpToPixels;
        FSlateRowBands::RunEach(Bands, PaintBand, bAlone ? 1 : Threads);
        bBegun = true;
        for (size_t K = I; K < End; ++K) {
          if (Commands[K].Op == ESlateDrawOp::PushClip) DoPushClip(Commands[K].Rect);
          if (Commands[K].Op == ESlateDrawOp::PopClip) DoPopClip();
        }
      }
      if (End >= To) break;
      // A blur between the runs leaves the most of its pixels to the next run's bands.
      bLeaveWholeToBands = Commands[End].Op == ESlateDrawOp::Blur;
      bLeftWholeToBands = false;
      Replay(Frame, End, End + 1);
      bLeaveWholeToBands = false;
      I = End + 1;
      if (bLeftWholeToBands) {
        Calls[End].bSerial = false;
        Calls[End].bBandsDrawWhole = true;
        Calls[End].bWholeFromUpscaled = bLeftFromUpscaled;
        I = End;
      }
    }
    BandDrawers.clear();
    cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(Surface));
  }
  for (FSlatePreparedCall& Prepare : Calls)
    if (Prepare.HeldRaster) cairo_surface_destroy(static_cast<cairo_surface_t*>(Prepare.HeldRaster));
  Prepared = nullptr;
  Call = nullptr;
  return bBanded;
}

void* FSlateDrawer::TakeMask(const FSlateMaskKey& Key, int X, int Y, int W, int H, const std::function<void(void*)>& Draw) {
  if (Mode == EMode::Band) {
    if (!Call || UsedMasks >= 2) return nullptr;
    const FSlatePreparedPixels& Kept = Call->Masks[UsedMasks++];
    return Kept.Data ? cairo_image_surface_create_for_data(Kept.Data, CAIRO_FORMAT_A8, Kept.W, Kept.H, Kept.Stride) : nullptr;
  }
  auto* Mask = static_cast<cairo_surface_t*>(Masks->Find(Key, W, H, Draw));
  if (Mode == EMode::Prepare) {
    if (UsedMasks >= 2) bCannotBand = true;
    else if (Mask) Call->Masks[UsedMasks++] = {cairo_image_surface_get_data(Mask), W, H, cairo_image_surface_get_stride(Mask), X, Y};
    else Call->Masks[UsedMasks++] = {};
    return nullptr;
  }
  return Mask ? cairo_surface_reference(Mask) : nullptr;
}

namespace {
// Color as the source of a cairo context: the image holds sRGB values.
void SetColorSource(cairo_t* C, const FLinearColor& Color) {
  const FColor S = SrgbFromLinear(Color);
  cairo_set_source_rgba(C, S.R / 255.0, S.G / 255.0, S.B / 255.0, std::clamp(Color.A, 0.0f, 1.0f));
}
}  // namespace

void FSlateDrawer::SetSource(const FLinearColor& Color) { SetColorSource(Cr(Cairo), Color); }

void FSlateDrawer::FillBoxes(const cairo_region_t* Boxes, const FLinearColor& Color) {
  cairo_t* C = Cr(Cairo);
  // A large fill of whole pixels within a clip of whole pixels is drawn in bands of rows, each
  // by cairo into the same rows of the image: the same calls of pixman for every pixel.
  constexpr int64_t BandedFrom = 256 * 1024;
  auto AreaOf = [](const std::vector<cairo_rectangle_int_t>& Of) {
    int64_t Area = 0;
    for (const cairo_rectangle_int_t& Box : Of) Area += static_cast<int64_t>(Box.width) * Box.height;
    return Area;
  };
  cairo_region_t* Filled = nullptr;
  std::vector<cairo_rectangle_int_t> Drawn;
  cairo_rectangle_int_t Spans;
  cairo_region_get_extents(Boxes, &Spans);
  if (Mode == EMode::Paint && GroupDepth == 0 && FSlateRowBands::GetMostBands() > 1 && static_cast<int64_t>(Spans.width) * Spans.height >= BandedFrom) {
    Filled = WholePixelClip(C, Width, Height);
    if (Filled) {
      cairo_region_intersect(Filled, Boxes);
      Drawn = BoxesOf(Filled);
    }
  }
  if (!Filled || AreaOf(Drawn) < BandedFrom) {
    if (Filled) cairo_region_destroy(Filled);
    AddRegionPath(C, Boxes);
    SetSource(Color);
    cairo_fill(C);
    return;
  }
  cairo_rectangle_int_t Extents;
  cairo_region_get_extents(Filled, &Extents);
  cairo_region_destroy(Filled);
  cairo_surface_flush(static_cast<cairo_surface_t*>(Surface));
  const cairo_operator_t Operator = cairo_get_operator(C);
  FSlateRowBands::Run(Extents.y, Extents.y + Extents.height, Extents.width, [&](int32_t Top, int32_t Bottom) {
    cairo_surface_t* Band = cairo_image_surface_create_for_data(Pixels + static_cast<size_t>(Top) * Stride, CAIRO_FORMAT_ARGB32, Width, Bottom - Top, Stride);
    cairo_t* B = cairo_create(Band);
    cairo_set_operator(B, Operator);
    SetColorSource(B, Color);
    for (const cairo_rectangle_int_t& Box : Drawn) {
      const int Y0 = std::max(Box.y, Top), Y1 = std::min(Box.y + Box.height, Bottom);
      if (Y1 > Y0) cairo_rectangle(B, Box.x, Y0 - Top, Box.width, Y1 - Y0);
    }
    cairo_fill(B);
    cairo_destroy(B);
    cairo_surface_destroy(Band);
  });
  cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(Surface));
  SetSource(Color);
}

void FSlateDrawer::RoundedPath(const FSlateRect& R, const FVector4& Radii) { AddRoundedPath(Cr(Cairo), R, Radii); }

namespace {
enum EShapeKind : int { FilledBox = 1, OutlinedBox = 2, Circle = 3 };
}  // namespace

void FSlateDrawer::DrawShape(int Kind, const FSlateRect& Rect, const FVector4& Radii, double LineWidth, const FLinearColor& Color) {
  cairo_t* C = Cr(Cairo);
  auto AddPath = [Kind, &Radii, LineWidth](cairo_t* To, const FSlateRect& R) {
    if (Kind == Circle) {
      cairo_new_path(To);
      cairo_arc(To, (R.Left + R.Right) * 0.5, (R.Top + R.Bottom) * 0.5, R.Width() * 0.5, 0, 2 * PiValue);
    } else {
      AddRoundedPath(To, R, Radii);
    }
    if (Kind == OutlinedBox) cairo_set_line_width(To, LineWidth);
  };
  auto Paint = [Kind](cairo_t* To) { Kind == OutlinedBox ? cairo_stroke(To) : cairo_fill(To); };
  if (!Masks) {
    if (Mode == EMode::Prepare) return;
    AddPath(C, Rect);
    SetSource(Color);
    Paint(C);
    return;
  }
  // A square box on whole pixels covers its pixels wholly and nothing else: a plain fill, no
  // mask (a window-wide ground would keep one the size of the window).
  const auto Whole = [](double V) { return V == std::floor(V); };
  if (Kind == FilledBox && CornersOf(Rect, Radii) == FVector4{} && Whole(Rect.Left) && Whole(Rect.Top) && Whole(Rect.Right) && Whole(Rect.Bottom)) {
    if (Mode == EMode::Prepare) return;
    const cairo_rectangle_int_t Box{static_cast<int>(Rect.Left), static_cast<int>(Rect.Top), static_cast<int>(Rect.Width()), static_cast<int>(Rect.Height())};
    cairo_region_t* Boxes = cairo_region_create_rectangle(&Box);
    FillBoxes(Boxes, Color);
    cairo_region_destroy(Boxes);
    return;
  }
  // The mask covers the shape with a pixel to spare (a stroke reaches half its width out);
  // the key holds where the shape lies inside it, to the fraction of a pixel.
  const double Spare = LineWidth * 0.5 + 1.0;
  const int X0 = static_cast<int>(std::floor(Rect.Left - Spare)), Y0 = static_cast<int>(std::floor(Rect.Top - Spare));
  const int X1 = static_cast<int>(std::ceil(Rect.Right + Spare)), Y1 = static_cast<int>(std::ceil(Rect.Bottom + Spare));
  const FSlateRect Local{Rect.Left - X0, Rect.Top - Y0, Rect.Right - X0, Rect.Bottom - Y0};
  FSlateMaskKey Key;
  Key.Shape = static_cast<uint64_t>(Kind);
  const double Values[] = {Local.Left, Local.Top, Local.Right, Local.Bottom, Radii.X, Radii.Y, Radii.Z, Radii.W, LineWidth};
  std::copy(std::begin(Values), std::end(Values), Key.Values);
  auto* Mask = static_cast<cairo_surface_t*>(TakeMask(Key, X0, Y0, X1 - X0, Y1 - Y0, [&](void* Context) {
    cairo_t* M = static_cast<cairo_t*>(Context);
    AddPath(M, Local);
    cairo_set_source_rgba(M, 1, 1, 1, 1);
    Paint(M);
  }));
  if (!Mask) return;
  // Compositing costs per pixel, so the mask is laid only where it is neither full nor empty:
  // a filled box's inside is a plain fill, and an outline's inside is left alone.
  SetSource(Color);
  const cairo_rectangle_int_t Bounds{X0, Y0, X1 - X0, Y1 - Y0};
  if (Kind == Circle) {
    cairo_mask_surface(C, Mask, X0, Y0);
    cairo_surface_destroy(Mask);
    return;
  }
  const double Half = LineWidth * 0.5;
  const FSlateRect Solid = Kind == OutlinedBox ? FSlateRect{Rect.Left + Half, Rect.Top + Half, Rect.Right - Half, Rect.Bottom - Half} : Rect;
  const FVector4 SolidRadii = Kind == OutlinedBox ? FVector4{std::max(0.0, Radii.X - Half), std::max(0.0, Radii.Y - Half),
                                                             std::max(0.0, Radii.Z - Half), std::max(0.0, Radii.W - Half)}
                                                  : Radii;
  FRoundedSplit Split(Solid, SolidRadii, Bounds);
  if (Kind == FilledBox && !cairo_region_is_empty(Split.Whole)) FillBoxes(Split.Whole, Color);
  cairo_save(C);
  AddRegionPath(C, Split.Rim);
  cairo_clip(C);
  cairo_mask_surface(C, Mask, X0, Y0);
  cairo_restore(C);
  cairo_surface_destroy(Mask);
}

void FSlateDrawer::DrawBrush(const FSlateBrush& Brush, const FGeometry& Geometry, const FLinearColor& Tint, const FLinearColor& Foreground) {
  DrawBrushRect(Brush, Geometry.GetAbsoluteRect(), Geometry.Scale, Tint, Foreground);
}

void FSlateDrawer::DrawBrushRect(const FSlateBrush& Brush, const FSlateRect& Rect, double Scale, const FLinearColor& Tint,
                                 const FLinearColor& Foreground) {
  if (!Recording) return DoBrushRect(Brush, Rect, Scale, Tint, Foreground);
  FSlateDrawCommand Command;
  Command.Op = ESlateDrawOp::Brush;
  Command.Rect = Rect;
  Command.Scale = Scale;
  Command.Color = Tint;
  Command.Foreground = Foreground;
  Command.Brush = Brush;
  Command.Revision = Brush.Texture ? Brush.Texture->Revision : 0;
  Record(std::move(Command), Grown(Rect, 2));
}

void FSlateDrawer::Record(FSlateDrawCommand Command, const FSlateRect& Touches) {
  Command.Bounds = Touches.IntersectionWith(RecordedClips.empty() ? Touches : RecordedClips.back());
  if (Command.Bounds.IsEmpty()) Command.Bounds = {};
  Recording->Commands.push_back(std::move(Command));
}

void FSlateDrawer::DoBrushRect(const FSlateBrush& Brush, const FSlateRect& Rect, double Scale, const FLinearColor& Tint,
                               const FLinearColor& Foreground) {
  if (Brush.DrawsNothing() || Rect.IsEmpty()) return;
  const FLinearColor Fill = Brush.TintColor.GetColor(Foreground) * Tint;
  cairo_t* C = Cr(Cairo);
  const bool bRounded = Brush.DrawAs == ESlateBrushDrawType::RoundedBox;
  FVector4 Radii;
  if (bRounded) {
    const auto& O = Brush.OutlineSettings;
    if (O.RoundingType == ESlateBrushRoundingType::HalfHeightRadius) {
      const double Half = Rect.Height() * 0.5;
      Radii = {Half, Half, Half, Half};
    } else {
      Radii = {O.CornerRadii.X * Scale, O.CornerRadii.Y * Scale, O.CornerRadii.Z * Scale, O.CornerRadii.W * Scale};
    }
  }
  // While preparing, a picture's clip is not set (nothing is drawn).
  const bool bClipped = bRounded && Mode != EMode::Prepare;
  if (Brush.Texture || Brush.Vector) {
    if (bClipped) {
      cairo_save(C);
      RoundedPath(Rect, Radii);
      cairo_clip(C);
    }
    if (Brush.Texture && Brush.Texture->IsValid()) DrawTexture(*Brush.Texture, Rect, Fill);
    else if (Brush.Vector) DrawVector(*Brush.Vector, Rect, Fill);
    if (bClipped) cairo_restore(C);
  } else if (Fill.A > 0) {
    if (bRounded) {
      DrawShape(FilledBox, Rect, Radii, 0, Fill);
    } else if (Mode != EMode::Prepare) {
      cairo_new_path(C);
      cairo_rectangle(C, Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
      SetSource(Fill);
      cairo_fill(C);
    }
  }
  if (bRounded && Brush.OutlineSettings.Width > 0) {
    const FLinearColor Line = Brush.OutlineSettings.Color.GetColor(Foreground) * Tint;
    if (Line.A > 0) {
      // The outline lies inside the area, like the fill's edge.
      const double W = Brush.OutlineSettings.Width * Scale, Half = W * 0.5;
      const FSlateRect Inner{Rect.Left + Half, Rect.Top + Half, Rect.Right - Half, Rect.Bottom - Half};
      FVector4 InnerRadii{std::max(0.0, Radii.X - Half), std::max(0.0, Radii.Y - Half), std::max(0.0, Radii.Z - Half),
                          std::max(0.0, Radii.W - Half)};
      if (Brush.OutlineSettings.RoundingType == ESlateBrushRoundingType::HalfHeightRadius) {
        const double H = Inner.Height() * 0.5;
        InnerRadii = {H, H, H, H};
      }
      DrawShape(OutlinedBox, Inner, InnerRadii, W, Line);
    }
  }
}

// A picture scaled by cairo over the whole pixels it touches, at the size and the place within a
// pixel it is drawn at: each pixel holds what the filter gives at its centre.
struct FSlateScaledPicture {
  uint64_t Revision = 0;
  double W = 0, H = 0, FractionX = 0, FractionY = 0;
  int BoxW = 0, BoxH = 0;
  cairo_surface_t* Surface = nullptr;
  FSlateScaledPicture() = default;
  ~FSlateScaledPicture() {
    if (Surface) cairo_surface_destroy(Surface);
  }
  FSlateScaledPicture(const FSlateScaledPicture&) = delete;
  FSlateScaledPicture& operator=(const FSlateScaledPicture&) = delete;
};

namespace {
// Source scaled to Rect's size with its top-left at X, Y, filtered and padded at its edges as
// every scaled picture is drawn (a kept copy must give cairo's own pixels).
void SetScaledSource(cairo_t* C, cairo_surface_t* Source, double X, double Y, const FSlateRect& Rect, const FSlateTexture& Texture) {
  cairo_translate(C, X, Y);
  cairo_scale(C, Rect.Width() / Texture.Width, Rect.Height() / Texture.Height);
  cairo_set_source_surface(C, Source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(C), CAIRO_FILTER_GOOD);
  // The picture's edge pixels continue to the edge of its area instead of fading out.
  cairo_pattern_set_extend(cairo_get_source(C), CAIRO_EXTEND_PAD);
}
}  // namespace

const FSlateScaledPicture* FSlateDrawer::ScaledPictureFor(const FSlateTexture& Texture, const FSlateRect& Rect) const {
  // A picture as large as this would keep more memory than scaling it again costs (a live view
  // scaled to the window changes every frame anyway).
  constexpr int64_t KeptUpToPixels = 256 * 1024;
  if (!Masks || (Rect.Width() == Texture.Width && Rect.Height() == Texture.Height)) return nullptr;
  const double X0 = std::floor(Rect.Left), Y0 = std::floor(Rect.Top);
  const int BoxW = static_cast<int>(std::ceil(Rect.Right) - X0), BoxH = static_cast<int>(std::ceil(Rect.Bottom) - Y0);
  if (BoxW <= 0 || BoxH <= 0 || static_cast<int64_t>(BoxW) * BoxH > KeptUpToPixels) return nullptr;
  if (X0 + BoxW <= 0 || Y0 + BoxH <= 0 || X0 >= Width || Y0 >= Height) return nullptr;
  const double FractionX = Rect.Left - X0, FractionY = Rect.Top - Y0;
  if (const FSlateScaledPicture* Kept = Texture.Scaled.get(); Kept && Kept->Revision == Texture.Revision && Kept->W == Rect.Width() &&
                                                             Kept->H == Rect.Height() && Kept->FractionX == FractionX &&
                                                             Kept->FractionY == FractionY && Kept->BoxW == BoxW && Kept->BoxH == BoxH)
    return Kept;
  auto Made = std::make_shared<FSlateScaledPicture>();
  Made->Revision = Texture.Revision, Made->W = Rect.Width(), Made->H = Rect.Height();
  Made->FractionX = FractionX, Made->FractionY = FractionY, Made->BoxW = BoxW, Made->BoxH = BoxH;
  Made->Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, BoxW, BoxH);
  if (cairo_surface_status(Made->Surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_t* Source = cairo_image_surface_create_for_data(const_cast<uint8_t*>(Texture.Pixels.data()), CAIRO_FORMAT_ARGB32,
                                                                Texture.Width, Texture.Height, Texture.Width * 4);
  cairo_t* C = cairo_create(Made->Surface);
  SetScaledSource(C, Source, FractionX, FractionY, Rect, Texture);
  cairo_set_operator(C, CAIRO_OPERATOR_SOURCE);
  cairo_paint(C);
  cairo_destroy(C);
  cairo_surface_destroy(Source);
  cairo_surface_flush(Made->Surface);
  Texture.Scaled = std::move(Made);
  return Texture.Scaled.get();
}

void FSlateDrawer::DrawTexture(const FSlateTexture& Texture, const FSlateRect& Rect, const FLinearColor& Tint) {
  // A picture drawn scaled is drawn from its kept scaled copy, looked up (or made) on the game
  // thread: a copy, the same pixels wherever a drawing of it starts, so bands draw it too.
  if (Mode == EMode::Band && Call->Raster.Data) {
    const FSlatePreparedPixels& Kept = Call->Raster;
    cairo_surface_t* Scaled = cairo_image_surface_create_for_data(Kept.Data, CAIRO_FORMAT_ARGB32, Kept.W, Kept.H, Kept.Stride);
    DrawScaledPicture(Scaled, Kept.X, Kept.Y, Rect, Tint);
    cairo_surface_destroy(Scaled);
    return;
  }
  const FSlateScaledPicture* Scaled = Mode == EMode::Band ? nullptr : ScaledPictureFor(Texture, Rect);
  if (Mode == EMode::Prepare) {
    if (Scaled) {
      Call->Raster = {cairo_image_surface_get_data(Scaled->Surface), Scaled->BoxW, Scaled->BoxH, cairo_image_surface_get_stride(Scaled->Surface),
                      static_cast<int>(std::floor(Rect.Left)), static_cast<int>(std::floor(Rect.Top))};
      // Held until the bands are done: the picture may be drawn at another size later on.
      Call->HeldRaster = cairo_surface_reference(Scaled->Surface);
    }
    // Otherwise a picture cairo scales comes out with pixels that depend on where the drawing
    // starts (cairo fits its transform to the middle of what it draws): painted between the
    // bands' runs.
    Call->bSerial = !Scaled && (Rect.Width() != Texture.Width || Rect.Height() != Texture.Height);
    return;
  }
  if (Scaled) return DrawScaledPicture(Scaled->Surface, static_cast<int>(std::floor(Rect.Left)), static_cast<int>(std::floor(Rect.Top)), Rect, Tint);
  cairo_t* C = Cr(Cairo);
  // A picture replacing what lies under it at its own size on whole pixels is a copy of its
  // pixels into its area (within the clip): done in bands of rows.
  const auto Whole = [](double V) { return V == std::floor(V); };
  if (bReplacing && GroupDepth == 0 && Tint.A >= 1 && Rect.Width() == Texture.Width && Rect.Height() == Texture.Height && Whole(Rect.Left) &&
      Whole(Rect.Top)) {
    if (cairo_region_t* Inside = WholePixelClip(C, Width, Height)) {
      const cairo_rectangle_int_t Area{static_cast<int>(Rect.Left), static_cast<int>(Rect.Top), Texture.Width, Texture.Height};
      cairo_region_intersect_rectangle(Inside, &Area);
      cairo_surface_flush(static_cast<cairo_surface_t*>(Surface));
      CopyBoxes(Texture.Pixels.data(), Texture.Width * 4, Area.x, Area.y, Pixels, Stride, Inside);
      cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(Surface));
      cairo_region_destroy(Inside);
      return;
    }
  }
  cairo_surface_t* Source = cairo_image_surface_create_for_data(const_cast<uint8_t*>(Texture.Pixels.data()), CAIRO_FORMAT_ARGB32,
                                                                Texture.Width, Texture.Height, Texture.Width * 4);
  cairo_save(C);
  cairo_rectangle(C, Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  cairo_clip(C);
  SetScaledSource(C, Source, Rect.Left, Rect.Top, Rect, Texture);
  // Over a cleared image drawing over is a copy (see Finish).
  if (bReplacing) cairo_set_operator(C, CAIRO_OPERATOR_SOURCE);
  cairo_paint_with_alpha(C, std::clamp(Tint.A, 0.0f, 1.0f));
  cairo_restore(C);
  cairo_surface_destroy(Source);
}

void FSlateDrawer::DrawScaledPicture(void* Scaled, int X, int Y, const FSlateRect& Rect, const FLinearColor& Tint) {
  cairo_t* C = Cr(Cairo);
  cairo_save(C);
  cairo_rectangle(C, Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  cairo_clip(C);
  cairo_set_source_surface(C, static_cast<cairo_surface_t*>(Scaled), X, Y);
  if (bReplacing) cairo_set_operator(C, CAIRO_OPERATOR_SOURCE);
  cairo_paint_with_alpha(C, std::clamp(Tint.A, 0.0f, 1.0f));
  cairo_restore(C);
}

void FSlateDrawer::DrawVector(const FSlateVectorImage& Vector, const FSlateRect& Rect, const FLinearColor& Tint) {
  if (Tint.A <= 0) return;
  // Drawn once at its pixel size and kept, so an icon costs a copy per frame, not a parse.
  const int32_t W = static_cast<int32_t>(std::lround(Rect.Width())), H = static_cast<int32_t>(std::lround(Rect.Height()));
  cairo_surface_t* Raster = nullptr;
  if (Mode == EMode::Band) {
    const FSlatePreparedPixels& Kept = Call->Raster;
    if (!Kept.Data) return;
    Raster = cairo_image_surface_create_for_data(Kept.Data, CAIRO_FORMAT_ARGB32, Kept.W, Kept.H, Kept.Stride);
  } else {
    Raster = static_cast<cairo_surface_t*>(Vector.GetRaster(W, H));
    if (!Raster) return;
    cairo_surface_reference(Raster);
  }
  if (Mode == EMode::Prepare) {
    Call->Raster = {cairo_image_surface_get_data(Raster), W, H, cairo_image_surface_get_stride(Raster)};
    Call->HeldRaster = Raster;
    return;
  }
  cairo_t* C = Cr(Cairo);
  const bool bWhite = Tint.R >= 0.999f && Tint.G >= 0.999f && Tint.B >= 0.999f;
  cairo_save(C);
  if (bWhite) {
    // A white tint keeps the picture's own colours (brand marks).
    cairo_set_source_surface(C, Raster, Rect.Left, Rect.Top);
    cairo_paint_with_alpha(C, Tint.A);
  } else {
    // Icons are drawn white; a tint colours their shape.
    SetSource(Tint);
    cairo_mask_surface(C, Raster, Rect.Left, Rect.Top);
  }
  cairo_restore(C);
  cairo_surface_destroy(Raster);
}

void FSlateDrawer::DrawText(const FSlateTextLayout& Layout, const FGeometry& Geometry, const FVector2D& LocalOffset, const FLinearColor& Color) {
  const FVector2D At = Geometry.AbsolutePosition + LocalOffset * Geometry.Scale;
  if (!Recording) return DoText(Layout, At, Geometry.Scale, Color);
  FSlateDrawCommand Command;
  Command.Op = ESlateDrawOp::Text;
  Command.At = At;
  Command.Scale = Geometry.Scale;
  Command.Color = Color;
  Command.Layout = &Layout;
  Command.Revision = Layout.GetSerial();
  FSlateRect Touches{At.X, At.Y, At.X, At.Y};
  if (auto* Pango = static_cast<PangoLayout*>(Layout.GetPangoLayout())) {
    PangoRectangle Ink, Logical;
    pango_layout_get_extents(Pango, &Ink, &Logical);
    const double S = Geometry.Scale / PANGO_SCALE;
    Touches = {At.X + std::min(Ink.x, Logical.x) * S - 2, At.Y + std::min(Ink.y, Logical.y) * S - 2,
               At.X + std::max(Ink.x + Ink.width, Logical.x + Logical.width) * S + 2,
               At.Y + std::max(Ink.y + Ink.height, Logical.y + Logical.height) * S + 2};
  }
  Record(std::move(Command), Touches);
}

void FSlateDrawer::DoText(const FSlateTextLayout& Layout, const FVector2D& At, double Scale, const FLinearColor& Color) {
  if (Color.A <= 0) return;
  // A band never touches Pango: the mask and where it lies were found while preparing.
  if (Mode == EMode::Band) {
    const int Slot = UsedMasks;
    auto* Mask = static_cast<cairo_surface_t*>(TakeMask({}, 0, 0, 0, 0, nullptr));
    if (!Mask) return;
    SetSource(Color);
    cairo_mask_surface(Cr(Cairo), Mask, Call->Masks[Slot].X, Call->Masks[Slot].Y);
    cairo_surface_destroy(Mask);
    return;
  }
  if (!Layout.GetPangoLayout()) return;
  auto* Pango = static_cast<PangoLayout*>(Layout.GetPangoLayout());
  cairo_t* C = Cr(Cairo);
  auto Show = [Pango, Scale](cairo_t* To, double X, double Y) {
    cairo_translate(To, X, Y);
    if (Scale != 1.0) cairo_scale(To, Scale, Scale);
    cairo_move_to(To, 0, 0);
    pango_cairo_show_layout(To, Pango);
  };
  if (!Masks) {
    if (Mode == EMode::Prepare) return;
    cairo_save(C);
    SetSource(Color);
    Show(C, At.X, At.Y);
    cairo_restore(C);
    return;
  }
  // The glyphs' coverage is kept while the layout, its scale and its place within a pixel hold
  // (glyphs land on whole pixels, so moving by whole pixels keeps it).
  PangoRectangle Ink;
  pango_layout_get_extents(Pango, &Ink, nullptr);
  const double Spare = 2.0;
  const int X0 = static_cast<int>(std::floor(At.X + Ink.x * Scale / PANGO_SCALE - Spare));
  const int Y0 = static_cast<int>(std::floor(At.Y + Ink.y * Scale / PANGO_SCALE - Spare));
  const int X1 = static_cast<int>(std::ceil(At.X + (Ink.x + Ink.width) * Scale / PANGO_SCALE + Spare));
  const int Y1 = static_cast<int>(std::ceil(At.Y + (Ink.y + Ink.height) * Scale / PANGO_SCALE + Spare));
  FSlateMaskKey Key;
  Key.Shape = Layout.GetSerial() << 8;
  Key.Values[0] = At.X - X0;
  Key.Values[1] = At.Y - Y0;
  Key.Values[2] = Scale;
  auto* Mask = static_cast<cairo_surface_t*>(TakeMask(Key, X0, Y0, X1 - X0, Y1 - Y0, [&](void* Context) {
    cairo_t* M = static_cast<cairo_t*>(Context);
    cairo_set_source_rgba(M, 1, 1, 1, 1);
    Show(M, At.X - X0, At.Y - Y0);
  }));
  if (!Mask) return;
  SetSource(Color);
  cairo_mask_surface(C, Mask, X0, Y0);
  cairo_surface_destroy(Mask);
}

void FSlateDrawer::FillRect(const FSlateRect& Rect, const FLinearColor& Color) {
  if (!Recording) return DoFillRect(Rect, Color);
  FSlateDrawCommand Command;
  Command.Op = ESlateDrawOp::FillRect;
  Command.Rect = Rect;
  Command.Color = Color;
  Record(std::move(Command), Grown(Rect, 1));
}

void FSlateDrawer::DoFillRect(const FSlateRect& Rect, const FLinearColor& Color) {
  if (Rect.IsEmpty() || Color.A <= 0 || Mode == EMode::Prepare) return;
  cairo_t* C = Cr(Cairo);
  cairo_new_path(C);
  cairo_rectangle(C, Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  SetSource(Color);
  cairo_fill(C);
}

void FSlateDrawer::FillCircle(const FVector2D& Centre, double Radius, const FLinearColor& Color) {
  if (!Recording) return DoFillCircle(Centre, Radius, Color);
  FSlateDrawCommand Command;
  Command.Op = ESlateDrawOp::FillCircle;
  const FSlateRect Box{Centre.X - Radius, Centre.Y - Radius, Centre.X + Radius, Centre.Y + Radius};
  Command.Rect = Box;
  Command.Color = Color;
  Record(std::move(Command), Grown(Box, 2));
}

void FSlateDrawer::DoFillCircle(const FVector2D& Centre, double Radius, const FLinearColor& Color) {
  if (Radius <= 0 || Color.A <= 0) return;
  DrawShape(Circle, {Centre.X - Radius, Centre.Y - Radius, Centre.X + Radius, Centre.Y + Radius}, {}, 0, Color);
}

void FSlateDrawer::PushClip(const FSlateRect& Rect) {
  if (!Recording) return DoPushClip(Rect);
  FSlateDrawCommand Command;
  Command.Op = ESlateDrawOp::PushClip;
  Command.Rect = Rect;
  Record(std::move(Command), Rect);
  RecordedClips.push_back(RecordedClips.empty() ? Rect : Rect.IntersectionWith(RecordedClips.back()));
}

void FSlateDrawer::PopClip() {
  if (!Recording) return DoPopClip();
  FSlateDrawCommand Command;
  Command.Op = ESlateDrawOp::PopClip;
  Record(std::move(Command), {});
  if (!RecordedClips.empty()) RecordedClips.pop_back();
}

void FSlateDrawer::PushOpacity(float Opacity) {
  if (!Recording) return DoPushOpacity(Opacity);
  FSlateDrawCommand Command;
  Command.Op = ESlateDrawOp::PushOpacity;
  Command.Amount = Opacity;
  Record(std::move(Command), {});
  ++RecordedGroups;
}

void FSlateDrawer::PopOpacity() {
  if (!Recording) return DoPopOpacity();
  if (RecordedGroups == 0) return;
  FSlateDrawCommand Command;
  Command.Op = ESlateDrawOp::PopOpacity;
  Record(std::move(Command), {});
  --RecordedGroups;
}

void FSlateDrawer::DoPushClip(const FSlateRect& Rect) {
  ++ClipDepth;
  cairo_t* C = Cr(Cairo);
  cairo_save(C);
  cairo_new_path(C);
  cairo_rectangle(C, Rect.Left, Rect.Top, std::max(0.0, Rect.Width()), std::max(0.0, Rect.Height()));
  cairo_clip(C);
}

void FSlateDrawer::DoPopClip() {
  if (ClipDepth == 0) return;
  --ClipDepth;
  cairo_restore(Cr(Cairo));
}

void FSlateDrawer::DoPushOpacity(float Opacity) {
  cairo_push_group(Cr(Cairo));
  Opacities.push_back(std::clamp(Opacity, 0.0f, 1.0f));
  ++GroupDepth;
}

void FSlateDrawer::DoPopOpacity() {
  if (Opacities.empty()) return;
  cairo_pop_group_to_source(Cr(Cairo));
  cairo_paint_with_alpha(Cr(Cairo), Opacities.back());
  Opacities.pop_back();
  --GroupDepth;
}

bool FSlateDrawer::BlurRegion(const FSlateRect& Rect, float Strength, const FVector4& CornerRadii, FBlurCache* Cache) {
  if (!Recording) return DoBlur(Rect, Strength, CornerRadii, Cache);
  if (Strength <= 0) return true;
  if (RecordedGroups > 0) return false;
  FSlateDrawCommand Command;
  Command.Op = ESlateDrawOp::Blur;
  Command.Rect = Rect;
  Command.Amount = Strength;
  Command.Radii = CornerRadii;
  Command.Blur = Cache;
  Record(std::move(Command), Grown(Rect, 2));
  return true;
}

FBlurShape BlurShapeOf(int W, int H, float Strength) {
  FBlurShape Shape;
  // Blurred at a quarter of the size (a half for light blurs) and drawn back scaled up: a small
  // part of the work, and no difference one can see in a blur this soft.
  Shape.Factor = Strength >= 8 ? 4 : 2;
  Shape.SmallW = std::max(1, W / Shape.Factor);
  Shape.SmallH = std::max(1, H / Shape.Factor);
  Shape.Radius = std::max(1, static_cast<int>(std::lround(Strength * 0.5 / Shape.Factor)));
  const int Scale = static_cast<int>(std::ceil(std::max(static_cast<double>(W) / Shape.SmallW, static_cast<double>(H) / Shape.SmallH)));
  Shape.Reach = Scale * (2 * std::min(Shape.Radius, 128) + 4) + 4;
  Shape.bSampledInPart = W >= 2 * Shape.SmallW && H >= 2 * Shape.SmallH && Shape.SmallW >= 2 && Shape.SmallH >= 2;
  return Shape;
}

bool FSlateDrawer::DoBlur(const FSlateRect& Rect, float Strength, const FVector4& CornerRadii, FBlurCache* Cache, EBlurBackdrop Backdrop,
                          const std::vector<int32_t>* Damage) {
  if (Strength <= 0) return true;
  if (GroupDepth > 0) return false;
  const FBlurArea Area = BlurAreaOf(Rect, Width, Height);
  const int X0 = Area.X0, Y0 = Area.Y0, W = Area.W, H = Area.H;
  if (W <= 0 || H <= 0) return true;
  const FBlurShape Shape = BlurShapeOf(W, H, Strength);
  const int Factor = Shape.Factor, Radius = Shape.Radius;
  // Sampled down by pixman (which does it with vector instructions), then blurred small. The
  // blur depends on nothing but that small picture, so an unchanged one reuses the last blur.
  FBlurCache Scratch;
  FBlurCache& Blur = Cache ? *Cache : Scratch;
  const bool bSameShape = Area.HeldBy(Blur, Shape);
  const bool bKept = bSameShape && !Blur.Blurred.empty();
  // Nothing drawn under it changed since it last read its backdrop: not even sampled again.
  if (Backdrop == EBlurBackdrop::Kept && bKept) return DrawKeptBlur(Blur, Rect, CornerRadii, Damage == nullptr);
  // Changed under part of it: only the small pixels that read what was painted again are
  // sampled again (pixman gives each the same value whatever else it samples), the small
  // picture blurred again whole, and only the damage drawn (what it draws changes no further).
  if (Backdrop == EBlurBackdrop::SampleDamaged && bKept && Damage && Shape.bSampledInPart) {
    cairo_rectangle_int_t Changed;
    if (!SampleDamaged(Blur, Shape, *Damage, Changed)) return DrawKeptBlur(Blur, Rect, CornerRadii, false);
    BlurChangedPart(Blur, Shape, Changed);
    PadBlurred(Blur, Shape.SmallW, Shape.SmallH);
    ++Blur.Computed;
    // The kept full-size picture too, over the damage only.
    if (!Blur.Upscaled.empty()) ScaleUpKept(Blur, Damage);
    DrawBlurred(Blur, Rect, CornerRadii, !Blur.Upscaled.empty());
    return true;
  }
  std::vector<uint8_t>& Small = Blur.Backdrop;
  std::vector<uint8_t> Before;
  if (bSameShape) Before.swap(Small);
  Small.assign(static_cast<size_t>(Shape.SmallW) * Shape.SmallH * 4, 0);
  Blur.X0 = X0, Blur.Y0 = Y0, Blur.W = W, Blur.H = H;
  SampleBackdrop(Blur, Shape, nullptr);
  if (!bSameShape || Before != Small || Blur.Blurred.empty()) {
    Blur.Factor = Factor, Blur.Radius = Radius;
    Blur.Blurred = Small;
    BoxBlur(Blur.Blurred, Blur.Scratch, Shape.SmallW, Shape.SmallH, Radius);
    PadBlurred(Blur, Shape.SmallW, Shape.SmallH);
    ++Blur.Computed;
    // A backdrop that changes every frame (a live view) is scaled straight into the window.
    Blur.Upscaled.clear();
    DrawBlurred(Blur, Rect, CornerRadii, false);
    return true;
  }
  return DrawKeptBlur(Blur, Rect, CornerRadii, true);
}

void FSlateDrawer::SampleBackdrop(FBlurCache& Blur, const FBlurShape& Shape, const cairo_region_t* Only) {
  cairo_surface_flush(static_cast<cairo_surface_t*>(Surface));
  // Small pixel x reads the area at x x W / SmallW, the window at that + X0.
  ScaleBilinear(Pixels, Width, Height, Stride, Blur.Backdrop.data(), Shape.SmallW, Shape.SmallH, Shape.SmallW * 4,
                pixman_double_to_fixed(static_cast<double>(Blur.W) / Shape.SmallW), pixman_double_to_fixed(static_cast<double>(Blur.H) / Shape.SmallH),
                pixman_int_to_fixed(Blur.X0), pixman_int_to_fixed(Blur.Y0), Only);
}

bool FSlateDrawer::SampleDamaged(FBlurCache& Blur, const FBlurShape& Shape, const std::vector<int32_t>& Damage, cairo_rectangle_int_t& Changed) {
  // A small pixel reads the two area pixels each way around its centre; it is sampled again
  // when all of those lie in one damaged box (with two pixels to spare), which every small
  // pixel reading a changed pixel does: the damage reaches well past what changed.
  const double SX = static_cast<double>(Blur.W) / Shape.SmallW, SY = static_cast<double>(Blur.H) / Shape.SmallH;
  cairo_region_t* Only = cairo_region_create();
  for (size_t I = 0; I + 3 < Damage.size(); I += 4) {
    const int L = Damage[I] - Blur.X0, T = Damage[I + 1] - Blur.Y0, R = L + Damage[I + 2], B = T + Damage[I + 3];
    const int I0 = L <= 0 ? 0 : static_cast<int>(std::ceil((L + 2) / SX));
    const int J0 = T <= 0 ? 0 : static_cast<int>(std::ceil((T + 2) / SY));
    const int I1 = R >= Blur.W ? Shape.SmallW : std::min(Shape.SmallW, static_cast<int>(std::floor((R - 2) / SX)));
    const int J1 = B >= Blur.H ? Shape.SmallH : std::min(Shape.SmallH, static_cast<int>(std::floor((B - 2) / SY)));
    if (I1 <= I0 || J1 <= J0) continue;
    const cairo_rectangle_int_t Box{I0, J0, I1 - I0, J1 - J0};
    cairo_region_union_rectangle(Only, &Box);
  }
  std::vector<uint8_t> Before;
  bool bChanged = false;
  if (!cairo_region_is_empty(Only)) {
    Before = Blur.Backdrop;
    SampleBackdrop(Blur, Shape, Only);
    // The small pixels that changed, as one box.
    cairo_rectangle_int_t Sampled;
    cairo_region_get_extents(Only, &Sampled);
    int Left = Sampled.x + Sampled.width, Right = Sampled.x, Top = Sampled.y + Sampled.height, Bottom = Sampled.y;
    for (int Y = Sampled.y; Y < Sampled.y + Sampled.height; ++Y) {
      const size_t From = (static_cast<size_t>(Y) * Shape.SmallW + Sampled.x) * 4;
      const uint32_t* A = reinterpret_cast<const uint32_t*>(&Before[From]);
      const uint32_t* B = reinterpret_cast<const uint32_t*>(&Blur.Backdrop[From]);
      if (std::memcmp(A, B, static_cast<size_t>(Sampled.width) * 4) == 0) continue;
      int First = 0, Last = Sampled.width - 1;
      while (A[First] == B[First]) ++First;
      while (A[Last] == B[Last]) --Last;
      Left = std::min(Left, Sampled.x + First), Right = std::max(Right, Sampled.x + Last + 1);
      Top = std::min(Top, Y), Bottom = Y + 1;
    }
    bChanged = Right > Left;
    Changed = {Left, Top, std::max(0, Right - Left), std::max(0, Bottom - Top)};
  }
  cairo_region_destroy(Only);
  return bChanged;
}

void FSlateDrawer::BlurChangedPart(FBlurCache& Blur, const FBlurShape& Shape, const cairo_rectangle_int_t& Changed) {
  // Each of the blur's two passes carries a change Radius small pixels each way, so the blur
  // changes within twice that of the changed box; there, blurring the part with twice that again
  // around it alone gives what blurring all of it gives (the sums are whole numbers, and the
  // part's own edges lie too far away to reach it, but where they are the picture's).
  const int Reach = 2 * std::min(Shape.Radius, 128), W = Shape.SmallW, H = Shape.SmallH;
  auto Span = [](int From, int Size, int By, int Limit) { return std::pair{std::max(0, From - By), std::min(Limit, From + Size + By)}; };
  const auto [OutX0, OutX1] = Span(Changed.x, Changed.width, Reach, W);
  const auto [OutY0, OutY1] = Span(Changed.y, Changed.height, Reach, H);
  const auto [InX0, InX1] = Span(Changed.x, Changed.width, 2 * Reach, W);
  const auto [InY0, InY1] = Span(Changed.y, Changed.height, 2 * Reach, H);
  const int PartW = InX1 - InX0, PartH = InY1 - InY0;
  if (static_cast<int64_t>(PartW) * PartH * 2 > static_cast<int64_t>(W) * H) {
    Blur.Blurred = Blur.Backdrop;
    BoxBlur(Blur.Blurred, Blur.Scratch, W, H, Shape.Radius);
    return;
  }
  std::vector<uint8_t> Part(static_cast<size_t>(PartW) * PartH * 4);
  for (int Y = InY0; Y < InY1; ++Y)
    std::memcpy(&Part[static_cast<size_t>(Y - InY0) * PartW * 4], &Blur.Backdrop[(static_cast<size_t>(Y) * W + InX0) * 4], static_cast<size_t>(PartW) * 4);
  BoxBlur(Part, Blur.Scratch, PartW, PartH, Shape.Radius);
  for (int Y = OutY0; Y < OutY1; ++Y)
    std::memcpy(&Blur.Blurred[(static_cast<size_t>(Y) * W + OutX0) * 4], &Part[(static_cast<size_t>(Y - InY0) * PartW + (OutX0 - InX0)) * 4],
                static_cast<size_t>(OutX1 - OutX0) * 4);
}

bool FSlateDrawer::DrawKeptBlur(FBlurCache& Blur, const FSlateRect& Rect, const FVector4& CornerRadii, bool bAllOfIt) {
  // Only a few damaged pixels of it: scaled up there, not into a full-size picture first.
  if (Blur.Upscaled.empty() && !bAllOfIt) {
    DrawBlurred(Blur, Rect, CornerRadii, false);
    return true;
  }
  // Unchanged: drawn from the blur already scaled up to its size, a copy and no filtering.
  if (Blur.Upscaled.empty()) {
    Blur.Upscaled.resize(static_cast<size_t>(Blur.W) * Blur.H * 4);
    ScaleUpKept(Blur, nullptr);
  }
  DrawBlurred(Blur, Rect, CornerRadii, true);
  return true;
}

void FSlateDrawer::ScaleUpKept(FBlurCache& Blur, const std::vector<int32_t>* Only) {
  cairo_region_t* Boxes = nullptr;
  if (Only) {
    Boxes = cairo_region_create();
    for (size_t I = 0; I + 3 < Only->size(); I += 4) {
      const cairo_rectangle_int_t Box{(*Only)[I] - Blur.X0, (*Only)[I + 1] - Blur.Y0, (*Only)[I + 2], (*Only)[I + 3]};
      cairo_region_union_rectangle(Boxes, &Box);
    }
    const cairo_rectangle_int_t Area{0, 0, Blur.W, Blur.H};
    cairo_region_intersect_rectangle(Boxes, &Area);
  }
  ScaleUp(Blur, Blur.Upscaled.data(), Blur.W, Blur.H, Blur.W * 4, 0, 0, Boxes);
  if (Boxes) cairo_region_destroy(Boxes);
}

void FSlateDrawer::ScaleUp(const FBlurCache& Blur, uint8_t* To, int ToW, int ToH, int ToStride, int X, int Y, const cairo_region_t* Boxes) {
  const int SmallW = std::max(1, Blur.W / Blur.Factor), SmallH = std::max(1, Blur.H / Blur.Factor);
  // The picture's pixel for the area's pixel x is x x SmallW / W, past the padding; the area
  // lies at X, Y in what is drawn into. The offset is worked out in fixed point from the scale,
  // so that drawing into the window or into the kept picture reads the same positions.
  const pixman_fixed_t ScaleX = pixman_double_to_fixed(static_cast<double>(SmallW) / Blur.W);
  const pixman_fixed_t ScaleY = pixman_double_to_fixed(static_cast<double>(SmallH) / Blur.H);
  const pixman_fixed_t OffsetX = pixman_int_to_fixed(BlurPadding) - ScaleX * X, OffsetY = pixman_int_to_fixed(BlurPadding) - ScaleY * Y;
  const int PaddedW = SmallW + 2 * BlurPadding, PaddedH = SmallH + 2 * BlurPadding;
  // Where every picture pixel a tile reads is clear (the live view under a card), the filter
  // gives clear pixels: those are written as zeros, at a small part of the filter's cost.
  const cairo_rectangle_int_t All{0, 0, ToW, ToH};
  cairo_region_t* Filtered = Boxes ? cairo_region_copy(Boxes) : cairo_region_create_rectangle(&All);
  cairo_region_t* Clear = ClearTiles(Blur.Padded.data(), PaddedW, PaddedH, ScaleX, ScaleY, OffsetX, OffsetY, Filtered);
  cairo_region_intersect(Clear, Filtered);
  cairo_region_subtract(Filtered, Clear);
  ScaleBilinear(Blur.Padded.data(), PaddedW, PaddedH, PaddedW * 4, To, ToW, ToH, ToStride, ScaleX, ScaleY, OffsetX, OffsetY, Filtered);
  for (int I = 0, N = cairo_region_num_rectangles(Clear); I < N; ++I) {
    cairo_rectangle_int_t Box;
    cairo_region_get_rectangle(Clear, I, &Box);
    for (int Row = Box.y; Row < Box.y + Box.height; ++Row)
      std::memset(To + static_cast<size_t>(Row) * ToStride + static_cast<size_t>(Box.x) * 4, 0, static_cast<size_t>(Box.width) * 4);
  }
  cairo_region_destroy(Clear);
  cairo_region_destroy(Filtered);
}

void FSlateDrawer::PadBlurred(FBlurCache& Blur, int SmallW, int SmallH) {
  const int PaddedW = SmallW + 2 * BlurPadding, PaddedH = SmallH + 2 * BlurPadding;
  Blur.Padded.resize(static_cast<size_t>(PaddedW) * PaddedH * 4);
  for (int Y = 0; Y < PaddedH; ++Y) {
    const uint8_t* Row = &Blur.Blurred[static_cast<size_t>(std::clamp(Y - BlurPadding, 0, SmallH - 1)) * SmallW * 4];
    uint8_t* Out = &Blur.Padded[static_cast<size_t>(Y) * PaddedW * 4];
    for (int X = 0; X < BlurPadding; ++X) {
      std::memcpy(Out + X * 4, Row, 4);
      std::memcpy(Out + (BlurPadding + SmallW + X) * 4, Row + (SmallW - 1) * 4, 4);
    }
    std::memcpy(Out + BlurPadding * 4, Row, static_cast<size_t>(SmallW) * 4);
  }
}

void FSlateDrawer::SetBlurSource(void* Context, const FBlurCache& Blur, int X, int Y) {
  cairo_t* C = static_cast<cairo_t*>(Context);
  const int SmallW = std::max(1, Blur.W / Blur.Factor), SmallH = std::max(1, Blur.H / Blur.Factor);
  const int PaddedW = SmallW + 2 * BlurPadding, PaddedH = SmallH + 2 * BlurPadding;
  // Scaled up from the picture with its edge pixels repeated around it, so that every pixel
  // drawn reads inside the picture: pixman then takes one way for all of them, wherever a
  // drawing of part of the area starts (at the picture's edge it would take another, whose
  // pixels can differ by one).
  cairo_surface_t* Small = cairo_image_surface_create_for_data(const_cast<uint8_t*>(Blur.Padded.data()), CAIRO_FORMAT_ARGB32, PaddedW,
                                                               PaddedH, PaddedW * 4);
  cairo_pattern_t* Pattern = cairo_pattern_create_for_surface(Small);
  cairo_matrix_t Matrix;
  cairo_matrix_init_translate(&Matrix, BlurPadding, BlurPadding);
  cairo_matrix_scale(&Matrix, static_cast<double>(SmallW) / Blur.W, static_cast<double>(SmallH) / Blur.H);
  cairo_matrix_translate(&Matrix, -X, -Y);
  cairo_pattern_set_matrix(Pattern, &Matrix);
  cairo_pattern_set_filter(Pattern, CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(Pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(C, Pattern);
  cairo_pattern_destroy(Pattern);
  cairo_surface_destroy(Small);
}

void FSlateDrawer::DrawBlurred(const FBlurCache& Blur, const FSlateRect& Rect, const FVector4& CornerRadii, bool bFromUpscaled, bool bWholeOnly) {
  cairo_t* C = Cr(Cairo);
  const int X0 = Blur.X0, Y0 = Blur.Y0;
  // The pixels wholly inside the rounded rectangle are drawn as plain boxes, which pixman
  // scales (or copies) on its fast paths; only the rim (corners and fractional edges) goes
  // through the rounded clip, whose mask costs per pixel it covers.
  FRoundedSplit Split(Rect, CornerRadii, cairo_rectangle_int_t{X0, Y0, Blur.W, Blur.H});
  cairo_surface_t* Upscaled = nullptr;
  // Within a clip of whole pixels, the boxes inside it go straight to the pixels, in bands:
  // scaled up by pixman as the kept picture is made, or copied from that picture.
  bool bWholeDrawn = false;
  if (cairo_region_t* Inside = WholePixelClip(C, Width, Height)) {
    bWholeDrawn = true;
    if (bLeaveWholeToBands) {
      // Those pixels depend on nothing but where they lie: left to the bands' next run.
      bLeftWholeToBands = true;
      bLeftFromUpscaled = bFromUpscaled;
    } else {
      cairo_region_intersect(Inside, Split.Whole);
      cairo_surface_flush(static_cast<cairo_surface_t*>(Surface));
      // The kept picture is copied, as cairo copies it, in bands.
      if (bFromUpscaled) CopyBoxes(Blur.Upscaled.data(), Blur.W * 4, X0, Y0, Pixels, Stride, Inside);
      else ScaleUp(Blur, Pixels, Width, Height, Stride, X0, Y0, Inside);
      cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(Surface));
    }
    cairo_region_destroy(Inside);
  }
  if (bWholeOnly || (bWholeDrawn && cairo_region_is_empty(Split.Rim))) return;
  cairo_save(C);
  cairo_set_operator(C, CAIRO_OPERATOR_SOURCE);
  if (bFromUpscaled) {
    Upscaled = cairo_image_surface_create_for_data(const_cast<uint8_t*>(Blur.Upscaled.data()), CAIRO_FORMAT_ARGB32, Blur.W, Blur.H, Blur.W * 4);
    cairo_set_source_surface(C, Upscaled, X0, Y0);
  } else {
    SetBlurSource(C, Blur, X0, Y0);
  }
  if (!bWholeDrawn) {
    AddRegionPath(C, Split.Whole);
    cairo_fill(C);
  }
  if (!cairo_region_is_empty(Split.Rim)) {
    RoundedPath(Rect, CornerRadii);
    cairo_clip(C);
    AddRegionPath(C, Split.Rim);
    cairo_fill(C);
  }
  cairo_restore(C);
  if (Upscaled) cairo_surface_destroy(Upscaled);
}
