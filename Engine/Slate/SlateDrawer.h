#pragma once
// Draws brushes, text and shapes into an FSlateImage with cairo, in absolute window units.
// Colours arrive in linear light and are written as sRGB. Game thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Slate/Geometry.h"
#include "Slate/SlateBrush.h"
#include "Slate/SlateColor.h"

class FSlateDrawList;
struct FSlateDrawCommand;
class FSlateImage;
class FSlateMaskCache;
class FSlateTextLayout;
struct FSlateMaskKey;
struct FSlatePreparedCall;
struct FSlateScaledPicture;

// What one blurred area saw and made last time: when what lies under it (as the blur samples
// it), its rectangle and its strength are all unchanged, the blur is drawn from here again.
struct FBlurCache {
  int X0 = 0, Y0 = 0, W = 0, H = 0, Factor = 0, Radius = 0;
  std::vector<uint8_t> Backdrop;  // the pixels under the rectangle, sampled down by Factor
  std::vector<uint8_t> Blurred;   // premultiplied, W / Factor by H / Factor
  std::vector<uint8_t> Padded;    // Blurred with its edge pixels repeated BlurPadding times around
  std::vector<uint8_t> Upscaled;  // Blurred scaled back up to W by H, once drawn whole unchanged
  std::vector<uint8_t> Scratch;   // the blur's passes between rows and columns
  uint64_t Computed = 0;          // how many times the blur was really worked out
};

// How a blur of a strength over an area of pixels is worked out: sampled down to Small, blurred
// there with Radius, scaled back up. Reach: how far from a changed pixel under it what it draws
// can change (the sampling's two pixels, the blur's passes and the scaling's two pixels, each at
// the scale between the sizes).
struct FBlurShape {
  int Factor = 2, Radius = 1, SmallW = 1, SmallH = 1, Reach = 0;
  // Whether the small picture can be sampled again in part: every small pixel reads two pixels
  // of the area each way, none outside it.
  bool bSampledInPart = false;
};
FBlurShape BlurShapeOf(int W, int H, float Strength);

typedef struct _cairo_region cairo_region_t;
struct _cairo_rectangle_int;
typedef struct _cairo_rectangle_int cairo_rectangle_int_t;
enum class EBlurBackdrop : uint8_t;  // in SlateDrawList.h

class FSlateDrawer {
 public:
  // With a mask cache, rounded boxes, outlines, circles and texts drawn again unchanged are
  // composited from the masks kept there. With a draw list the drawer only records what it is
  // asked; Finish (or the end of the drawer) then paints only the pixels where those calls
  // differ from the ones the list holds from the frame before, keeps the rest of the image as
  // it is, and leaves this frame's calls in the list. Brushes are copied, but text layouts and
  // blur caches must live until then.
  explicit FSlateDrawer(FSlateImage& Target, FSlateMaskCache* Masks = nullptr, FSlateDrawList* Last = nullptr);
  // Paints what was recorded; false when no pixel needed painting again.
  bool Finish();
  ~FSlateDrawer();
  FSlateDrawer(const FSlateDrawer&) = delete;
  FSlateDrawer& operator=(const FSlateDrawer&) = delete;

  // A brush over a geometry's area, its tint multiplied by Tint. Foreground resolves a brush
  // tinted "use foreground".
  void DrawBrush(const FSlateBrush& Brush, const FGeometry& Geometry, const FLinearColor& Tint, const FLinearColor& Foreground);
  void DrawBrushRect(const FSlateBrush& Brush, const FSlateRect& Rect, double Scale, const FLinearColor& Tint, const FLinearColor& Foreground);
  // A laid-out text with its top-left at a local offset of the geometry.
  void DrawText(const FSlateTextLayout& Layout, const FGeometry& Geometry, const FVector2D& LocalOffset, const FLinearColor& Color);
  void FillRect(const FSlateRect& Rect, const FLinearColor& Color);
  void FillCircle(const FVector2D& Centre, double Radius, const FLinearColor& Color);

  void PushClip(const FSlateRect& Rect);
  void PopClip();
  // Everything drawn until PopOpacity is composited at that opacity.
  void PushOpacity(float Opacity);
  void PopOpacity();
  // Blurs what is already drawn inside the rectangle (rounded by the corner radii), a box blur
  // of three passes approximating a gaussian of that strength. Skipped inside opacity groups.
  // False when it could not blur (the caller draws its fallback).
  // With a cache, an unchanged backdrop is drawn from it without blurring again.
  bool BlurRegion(const FSlateRect& Rect, float Strength, const FVector4& CornerRadii, FBlurCache* Cache = nullptr);

 private:
  // How the drawer's painting calls work: painting where they are asked (Paint), only looking
  // up on the game thread what they take from caches shared between frames, for bands of rows
  // to read (Prepare), or painting one band of rows with what was looked up (Band).
  enum class EMode : uint8_t { Paint, Prepare, Band };
  struct FReplay;
  // A drawer painting the rows [Top, Bottom) of Whole's image with its own cairo context, from
  // what Whole prepared.
  FSlateDrawer(const FSlateDrawer& Whole, int32_t Top, int32_t Bottom);
  // Paints calls [From, To) of a frame (or prepares them, or paints their part in this band).
  void Replay(const FReplay& Frame, size_t From, size_t To);
  // Paints the frame's calls in bands of rows when its damage is large; false when it is left
  // to one thread (then nothing was painted).
  bool ReplayInBands(const FReplay& Frame);
  // Starts a band or the whole image for a frame: clears what is painted again, and clips to
  // the damage when only that is.
  void BeginFrame(const FReplay& Frame, bool bClearWhole);
  // Prepare: whether a blur is drawn from what it kept scaled up (made now when need be), which
  // bands can copy; else it reads the image and is painted between the bands' runs.
  bool PrepareKeptBlur(const FSlateDrawCommand& Command, EBlurBackdrop Backdrop, bool bAllOfIt);
  // The mask for a key, as a surface the caller lets go: from the cache (rasterized by Draw when
  // not kept), or in a band the one prepared for this call. Null when there is none, and always
  // while preparing. The prepared record keeps X, Y (where the mask lies).
  void* TakeMask(const FSlateMaskKey& Key, int X, int Y, int W, int H, const std::function<void(void* Cairo)>& Draw);
  void Record(FSlateDrawCommand Command, const FSlateRect& Touches);
  void DoBrushRect(const FSlateBrush& Brush, const FSlateRect& Rect, double Scale, const FLinearColor& Tint, const FLinearColor& Foreground);
  void DoText(const FSlateTextLayout& Layout, const FVector2D& At, double Scale, const FLinearColor& Color);
  void DoFillRect(const FSlateRect& Rect, const FLinearColor& Color);
  void DoFillCircle(const FVector2D& Centre, double Radius, const FLinearColor& Color);
  void DoPushClip(const FSlateRect& Rect);
  void DoPopClip();
  void DoPushOpacity(float Opacity);
  void DoPopOpacity();
  // Backdrop: how the backdrop is read; Damage: the boxes painted again, when
  // only the small pixels that read them are sampled again.
  bool DoBlur(const FSlateRect& Rect, float Strength, const FVector4& CornerRadii, FBlurCache* Cache, EBlurBackdrop Backdrop = EBlurBackdrop{},
              const std::vector<int32_t>* Damage = nullptr);
  // Samples again only the small pixels that read pixels inside the damaged boxes; false when
  // none changed, else Changed holds the small pixels that did.
  bool SampleDamaged(FBlurCache& Blur, const FBlurShape& Shape, const std::vector<int32_t>& Damage, cairo_rectangle_int_t& Changed);
  // The blurred small picture worked out again where a change of the small pixels in Changed
  // reaches, as blurring all of it gives it there.
  static void BlurChangedPart(FBlurCache& Blur, const FBlurShape& Shape, const cairo_rectangle_int_t& Changed);
  void SampleBackdrop(FBlurCache& Blur, const FBlurShape& Shape, const cairo_region_t* Only);
  // bAllOfIt: drawn over all of its area (else only over the damage, the clip in force).
  bool DrawKeptBlur(FBlurCache& Blur, const FSlateRect& Rect, const FVector4& CornerRadii, bool bAllOfIt);
  void SetSource(const FLinearColor& Color);
  // Fills boxes of whole pixels in Color, and leaves Color as the source.
  void FillBoxes(const cairo_region_t* Boxes, const FLinearColor& Color);
  void RoundedPath(const FSlateRect& Rect, const FVector4& Radii);
  // Fills (no line width) or strokes a rounded rectangle, or fills a circle (Kind), in Color.
  void DrawShape(int Kind, const FSlateRect& Rect, const FVector4& Radii, double LineWidth, const FLinearColor& Color);
  static constexpr int BlurPadding = 2;
  static void PadBlurred(FBlurCache& Blur, int SmallW, int SmallH);
  // The blur's picture scaled up into pixels of that size (its area at X, Y there), inside the
  // boxes, or all of them.
  static void ScaleUp(const FBlurCache& Blur, uint8_t* To, int ToW, int ToH, int ToStride, int X, int Y, const cairo_region_t* Boxes);
  // The blur scaled up into its kept full-size picture, all of it or only inside the boxes.
  static void ScaleUpKept(FBlurCache& Blur, const std::vector<int32_t>* Only);
  // The blur's small picture as the source, scaled up to its area placed at X, Y.
  static void SetBlurSource(void* Context, const FBlurCache& Blur, int X, int Y);
  // bWholeOnly: only the pixels wholly inside it (the clip in force being of whole pixels).
  void DrawBlurred(const FBlurCache& Blur, const FSlateRect& Rect, const FVector4& CornerRadii, bool bFromUpscaled, bool bWholeOnly = false);
  void DrawTexture(const FSlateTexture& Texture, const FSlateRect& Rect, const FLinearColor& Tint);
  // The picture scaled to Rect as cairo scales it, kept with it (made when not kept); null when
  // it is drawn straight (at its own size, too large to keep, outside the image, no caches).
  const FSlateScaledPicture* ScaledPictureFor(const FSlateTexture& Texture, const FSlateRect& Rect) const;
  // A kept scaled picture (a cairo_surface_t*) whose top-left pixel lies at X, Y, drawn over Rect.
  void DrawScaledPicture(void* Scaled, int X, int Y, const FSlateRect& Rect, const FLinearColor& Tint);
  void DrawVector(const FSlateVectorImage& Vector, const FSlateRect& Rect, const FLinearColor& Tint);
  FSlateImage& Target;
  FSlateMaskCache* Masks = nullptr;
  EMode Mode = EMode::Paint;
  // What this drawer paints into: the image's pixels, within rows [RowTop, RowBottom).
  void* Surface = nullptr;  // cairo_surface_t*
  bool bOwnsSurface = false;
  uint8_t* Pixels = nullptr;
  int32_t Width = 0, Height = 0, Stride = 0, RowTop = 0, RowBottom = 0;
  // While preparing or in a band: one record a call of the frame, and the call being painted.
  std::vector<FSlatePreparedCall>* Prepared = nullptr;
  FSlatePreparedCall* Call = nullptr;
  int UsedMasks = 0;
  bool bCannotBand = false;  // found while preparing: the frame is painted on one thread
  // A blur painted between the bands' runs leaves its pixels wholly inside to the bands (when
  // the clip in force is of whole pixels), and says so.
  bool bLeaveWholeToBands = false, bLeftWholeToBands = false, bLeftFromUpscaled = false;
  FSlateDrawList* Last = nullptr;
  std::unique_ptr<FSlateDrawList> Recording;
  std::vector<FSlateRect> RecordedClips;  // each the intersection of the clips in force
  int RecordedGroups = 0;
  int ClipDepth = 0;
  bool bReplacing = false;  // the picture being drawn replaces what lies under it
  void* Cairo = nullptr;  // cairo_t*
  int GroupDepth = 0;
  std::vector<float> Opacities;
};
