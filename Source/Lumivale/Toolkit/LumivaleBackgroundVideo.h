#pragma once
// The movie behind the sign-in screen: one player for one file of the content folder "Movies",
// looping, and any number of widgets that show it dimmed, covering their area. It plays only
// while one of its widgets was painted in the last half second and the frame rate is not
// resting; otherwise it is paused, so a covered or resting screen stops the decoding. A missing
// or unreadable movie shows nothing and says nothing. Ticked every frame; game thread only.
#include <memory>
#include <string>

#include "Core/Object.h"
#include "Loop/TickableObject.h"
#include "Slate/SlateBrush.h"
#include "Slate/Widgets/CompoundWidget.h"

class UFileMediaSource;
class UMediaPlayer;
class UMediaTexture;

// Notes each paint in a shared clock value, then paints its content.
class SLumivaleSeen : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleSeen) {}
  SLATE_DEFAULT_SLOT(FArguments, Content)
  SLATE_ARGUMENT(std::shared_ptr<double>, LastPaint)
  SLATE_END_ARGS()
  ~SLumivaleSeen() override = default;
  void Construct(const FArguments& Args);

 protected:
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  std::shared_ptr<double> LastPaint;
};

class FLumivaleBackgroundVideo : public FTickableObject {
 public:
  static constexpr double SeenSeconds = 0.5;

  explicit FLumivaleBackgroundVideo(const std::string& MovieFileName);
  ~FLumivaleBackgroundVideo() override;

  // A new widget tree sharing the brush and the paint clock; may be called any number of times.
  std::shared_ptr<SWidget> MakeWidget();
  void Tick(float DeltaSeconds) override;

  // Read-only views for tests.
  bool IsPlayRequested() const { return Playing; }
  const UMediaPlayer* GetPlayer() const { return Player.get(); }
  const std::shared_ptr<FSlateBrush>& GetBrush() const { return Brush; }
  double GetLastPaint() const { return *LastPaint; }

 private:
  std::shared_ptr<UMediaPlayer> Player;
  std::shared_ptr<UMediaTexture> Texture;
  std::shared_ptr<UFileMediaSource> Source;
  std::shared_ptr<FSlateBrush> Brush;
  std::shared_ptr<double> LastPaint;
  bool Playing = false;
};
