/*
 * Fades its content in and out according to how long ago the person was last active. Construct
 * sets the starting state, Flash and cursor movement renew LastActivity, and Tick moves Opacity
 * towards shown or hidden.
 */
#include "Toolkit/LumivaleFade.h"

#include <algorithm>
#include <cmath>

#include "Slate/SlateApplication.h"

void SLumivaleFade::Construct(const FArguments& Args) {
  KeepShown = Args._KeepShown;
  bAutoHide = Args._AutoHide;
  if (FSlateApplication::IsInitialized()) {
    LastCursor = FSlateApplication::Get().GetCursorPos();
    // Starting at -3 makes the content count as idle even at clock time 0, since 0 - (-3) is not
    // below 3.
    LastActivity = bAutoHide ? FSlateApplication::Get().GetCurrentTime() : -ShownSeconds;
  }
  if (!bAutoHide) {
    Opacity = 0.0f;
    SetRenderOpacity(0.0f);
  }
  SetVisibility(EVisibility::SelfHitTestInvisible);
  ChildSlot.AttachWidget(Args._Content);
  if (!bAutoHide) ChildSlot.Widget->SetVisibility(EVisibility::Collapsed);
}

void SLumivaleFade::Flash() {
  if (FSlateApplication::IsInitialized()) LastActivity = FSlateApplication::Get().GetCurrentTime();
}

void SLumivaleFade::Tick(const FGeometry&, double CurrentTime, float DeltaTime) {
  if (!FSlateApplication::IsInitialized()) return;
  if (bAutoHide) {
    const FVector2D Cursor = FSlateApplication::Get().GetCursorPos();
    // Each axis counts by itself: a small diagonal drift is no activity.
    if (std::abs(Cursor.X - LastCursor.X) > CursorSlack || std::abs(Cursor.Y - LastCursor.Y) > CursorSlack) {
      // Updated only on real movement, so slow drift adds up: two steps of 0.3 make 0.6 and count.
      LastCursor = Cursor;
      LastActivity = CurrentTime;
    }
  }
  const bool bShown = KeepShown.Get(false) || IsHovered() || CurrentTime - LastActivity < ShownSeconds;
  const float Target = bShown ? 1.0f : 0.0f;
  if (Opacity == Target) return;
  const float Step = DeltaTime * FadePerSecond;
  // Clamping lands exactly on the target, which lets the equality test above end the fade.
  Opacity = Target > Opacity ? std::min(Target, Opacity + Step) : std::max(Target, Opacity - Step);
  SetRenderOpacity(Opacity);
  ChildSlot.Widget->SetVisibility(Opacity <= 0.0f ? EVisibility::Collapsed : EVisibility::SelfHitTestInvisible);
}
