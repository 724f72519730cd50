// The overlay over a host whose state a test sets: the recording time, the bar that closes up
// around unavailable commands, and hiding the controls.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SlateTestSupport.h"
#include "StateScreenHost.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Toolkit/LumivaleButton.h"
#include "Toolkit/LumivaleFade.h"

namespace {
class OverlayScreen : public FStyledSlateTest {};

// The first horizontal box under the widget, depth first.
std::shared_ptr<SHorizontalBox> FirstRow(SWidget& Widget) {
  std::shared_ptr<SHorizontalBox> Found;
  std::function<void(SWidget&)> Visit = [&](SWidget& W) {
    if (Found) return;
    if (auto* Row = dynamic_cast<SHorizontalBox*>(&W)) {
      Found = std::static_pointer_cast<SHorizontalBox>(Row->shared_from_this());
      return;
    }
    W.ForEachChild(Visit);
  };
  Visit(Widget);
  return Found;
}
}  // namespace

TEST_F(OverlayScreen, RecordingTimeShowsWholeMinutesAndSeconds) {
  auto Overlay = SNew(SLumivaleOverlay);
  const std::vector<std::pair<double, std::string>> Cases = {{0.0, "0:00"}, {59.9, "0:59"}, {61.0, "1:01"}, {3725.0, "62:05"}};
  for (const auto& [Seconds, Text] : Cases) {
    Overlay->SetRecording(Seconds, true);
    EXPECT_EQ(Overlay->GetRecordingText(), Text) << Seconds;
  }
}

TEST_F(OverlayScreen, BarClosesUpAroundWhatIsNotAvailableAndKeepsItsDivider) {
  FStateHost Host;
  Host.bOverlay = true;
  auto Bar = SLumivaleOverlay::MakeBar(&Host, 10.0f);
  const auto Row = FirstRow(*Bar);
  ASSERT_TRUE(Row);
  // Eight buttons and one divider: the picture button's divider is left out, as it comes first.
  std::vector<std::shared_ptr<SLumivaleButton>> Buttons;
  int Dividers = 0;
  for (int32_t I = 0; I < Row->NumSlots(); ++I) {
    if (auto Button = std::dynamic_pointer_cast<SLumivaleButton>(Row->GetSlot(I).Widget)) Buttons.push_back(Button);
    else ++Dividers;
  }
  ASSERT_EQ(Buttons.size(), 8u);
  EXPECT_EQ(Dividers, 1);
  const auto Shown = [&] {
    std::vector<bool> Out;
    for (const auto& Button : Buttons) Out.push_back(Button->GetVisibility() == EVisibility::Visible);
    return Out;
  };
  // No sun settings: the sun button is collapsed.
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false, true, true, true, true}));
  Host.bRecording = true;
  Host.bSun = true;
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, true, true, true, true, true, true}));
  // No model viewed: only the help stays.
  Host.bOverlay = false;
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false, false, false, true, false}));
  // Without a host the bar is empty.
  EXPECT_EQ(FirstRow(*SLumivaleOverlay::MakeBar(nullptr, 10.0f))->NumSlots(), 0);
}

TEST_F(OverlayScreen, HidingTheControlsTakesPillsNoticesAndBarAway) {
  FStateHost Host;
  Host.bOverlay = true;
  auto Overlay = SNew(SLumivaleOverlay).ModelName("Garden chair").Host(&Host);
  Show(Overlay);
  Frame();
  const auto Bar = Overlay->GetBarFade();
  EXPECT_TRUE(Bar->WasPainted());
  Overlay->SetControlsHidden(true);
  Frame();
  EXPECT_FALSE(Bar->WasPainted());
  Overlay->SetControlsHidden(false);
  Frame();
  EXPECT_TRUE(Bar->WasPainted());
}
