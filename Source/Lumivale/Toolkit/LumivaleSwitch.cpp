/*
 * Draws a track and a knob inside a button, with both looking up IsOn through one shared lambda,
 * so they cannot be wired to different states.
 */
#include "Toolkit/LumivaleSwitch.h"

#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/Overlay.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleSwitch::Construct(const FArguments& Args) {
  IsOn = Args._IsOn;
  OnToggled = Args._OnToggled;
  // Weak because the button and images belong to this widget; once it is gone the state reads as
  // off and clicks do nothing.
  std::weak_ptr<SWidget> Weak = weak_from_this();
  auto On = [Weak] {
    auto Self = std::static_pointer_cast<SLumivaleSwitch>(Weak.lock());
    return Self && Self->IsOn.Get(false);
  };
  auto Track = SNew(SImage).Image(TAttribute<const FSlateBrush*>::Create([On] {
    return FLumivaleStyle::Get().GetBrush(On() ? LumivaleStyle::SwitchOn : LumivaleStyle::SwitchOff);
  }));
  auto Knob = SNew(SBox).WidthOverride(16.f).HeightOverride(16.f)[SNew(SImage).Image(FLumivaleStyle::Get().GetBrush(LumivaleStyle::SwitchKnob))];
  auto Body = SNew(SBox).WidthOverride(36.f).HeightOverride(20.f)
      [SNew(SOverlay) + SOverlay::Slot()[Track] +
       SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Center).Padding(TAttribute<FMargin>::Create([On] {
         // The track is 36 wide and the knob 16, so 18 on the left leaves 2 on the right,
         // mirroring the 2 on the left when off.
         return On() ? FMargin(18, 0, 0, 0) : FMargin(2, 0, 0, 0);
       }))[Knob]];
  auto Button = MakeStyledButton(LumivaleStyle::ButtonLink, [Weak] {
    auto Self = std::static_pointer_cast<SLumivaleSwitch>(Weak.lock());
    return Self ? Self->OnClicked() : FReply::Handled();
  }, Body);
  // Keeps the clickable area exactly as large as the track.
  Button->SetContentPadding(FMargin(0));
  FocusWidget = Button;
  ChildSlot.AttachWidget(Button);
}

FReply SLumivaleSwitch::OnClicked() {
  // IsOn is not changed here; if the owner ignores the report, the switch stays where it was.
  const bool bNow = IsOn.Get(false);
  if (OnToggled) OnToggled(!bNow);
  return FReply::Handled();
}
