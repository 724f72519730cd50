#pragma once
// Shows its content while the person is active and fades it out 3 seconds after the last
// activity (0.35 s for a full fade). With AutoHide, activity is cursor movement of more than
// half a unit along an axis; without it the content starts hidden and only Flash wakes it.
// Hovering, or KeepShown answering true, keeps it shown. Times are the toolkit application's
// clock, so tests drive it by ticking.
#include "Slate/Widgets/CompoundWidget.h"

class SLumivaleFade : public SCompoundWidget {
 public:
  static constexpr double ShownSeconds = 3.0;
  static constexpr float FadePerSecond = 2.857143f;
  static constexpr double CursorSlack = 0.5;

  SLATE_BEGIN_ARGS(SLumivaleFade) : _KeepShown(false), _AutoHide(true) {}
  SLATE_DEFAULT_SLOT(FArguments, Content)
  SLATE_ATTRIBUTE(bool, KeepShown)
  SLATE_ARGUMENT(bool, AutoHide)
  SLATE_END_ARGS()
  ~SLumivaleFade() override = default;
  void Construct(const FArguments& Args);
  void Tick(const FGeometry& Geometry, double CurrentTime, float DeltaTime) override;
  void Flash();
  float GetOpacity() const { return Opacity; }

 private:
  TAttribute<bool> KeepShown;
  bool bAutoHide = true;
  FVector2D LastCursor;
  double LastActivity = 0;
  float Opacity = 1.0f;
};
