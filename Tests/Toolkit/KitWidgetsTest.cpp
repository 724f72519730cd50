// The kit's controls: they hold no value, report through events, and the fade runs on the
// toolkit's clock (stepped here).
#include <climits>
#include <optional>
#include <vector>

#include "SlateTestSupport.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Slider.h"
#include "Toolkit/LumivaleChoice.h"
#include "Toolkit/LumivaleFade.h"
#include "Toolkit/LumivaleLength.h"
#include "Toolkit/LumivaleSentence.h"
#include "Toolkit/LumivaleSlider.h"
#include "Toolkit/LumivaleStepper.h"
#include "Toolkit/LumivaleStyle.h"
#include "Toolkit/LumivaleSwitch.h"

namespace {
// Drives the kit's value controls and the fading container through clicks, keys, cursor moves and
// stepped frames. The controls are given their values by attributes and report through callbacks,
// so a test keeps the value in a local and decides whether the callback writes it back. That
// separates what a control reports from what it shows. Frame moves the clock forward, which
// matters twice: clicks without a frame between them can merge into a double click, and the fade's
// waiting time and opacity depend on the seconds that have passed.
class KitWidgets : public FStyledSlateTest {};

TEST_F(KitWidgets, LengthStepsClampIntoTheRangeAndReportOnlyChanges) {
  struct FCase {
    int32_t Value, Min, Max, Step, Direction;
    // An empty optional means that the callback must not be called at all.
    std::optional<int32_t> Reported;
  };
  // The step is applied first and the result is then clamped: 480 + 50 = 530 becomes 500, and 50 -
  // 50 = 0 becomes 100. At 500 a step up ends at 500 again, so nothing is reported. In the last
  // two rows the plain 32-bit sum would overflow, yet the result must stop at the limit.
  const FCase Cases[] = {
      {480, 100, 500, 50, +1, 500},  {500, 100, 500, 50, +1, std::nullopt}, {500, 100, 500, 50, -1, 450},
      {50, 100, 500, 50, -1, 100},   // outside the range one click jumps into it
      {7, 0, 100, 0, +1, 8},         {7, 0, 100, -5, -1, 6},  // steps below 1 count as 1
      {10, 100, 50, 1, +1, 100},     // Max below Min: Min wins
      {INT32_MAX - 1, 0, INT32_MAX, INT32_MAX, +1, INT32_MAX},  // no overflow past the largest length
      {INT32_MIN + 1, INT32_MIN, 0, INT32_MAX, -1, INT32_MIN},
  };
  for (const auto& C : Cases) {
    std::optional<int32_t> Reported;
    auto Length = SNew(SLumivaleLength).Value(C.Value).Min(C.Min).Max(C.Max).Step(C.Step).OnChanged([&](int32_t V) { Reported = V; });
    // The click counts as handled even when the value stays the same, so a press at the end of the
    // range does not travel on to something else.
    EXPECT_TRUE(Length->OnStep(C.Direction).IsEventHandled());
    EXPECT_EQ(Reported, C.Reported) << C.Value << " step " << C.Step << " dir " << C.Direction;
  }
}

TEST_F(KitWidgets, LengthShowsTheValueInItsUnitAndItsButtonsStep) {
  int32_t Value = 1250;
  // The value is held in millimetres and the unit changes just the text: 1250 reads as 125.0 cm.
  // The step of 10 is in millimetres too.
  auto Length = SNew(SLumivaleLength).Value(TAttribute<int32_t>::Create([&] { return Value; })).Min(0).Max(5000).Step(10).Unit("cm")
                    .OnChanged([&](int32_t V) { Value = V; });
  auto Plain = SNew(SLumivaleLength).Value(3);
  EXPECT_EQ(Length->GetValueText(), "125.0 cm");
  EXPECT_EQ(Plain->GetValueText(), "3 mm");
  Show(AtCorner(Length));
  // The focus widget is the button that steps down, so one click takes 1250 to 1240.
  Click(CentreOf(*Length->FocusWidget));
  EXPECT_EQ(Value, 1240);
  Frame();
  EXPECT_EQ(Length->GetValueText(), "124.0 cm");
}

TEST_F(KitWidgets, SwitchReportsTheOppositeOfWhatItIsTold) {
  std::vector<bool> Reported;
  // The getter keeps answering false whatever is reported. A switch that remembered its own state
  // would report true, false, true over three clicks; this one must report true each time.
  auto Switch = SNew(SLumivaleSwitch).IsOn(TAttribute<bool>::Create([] { return false; })).OnToggled([&](bool B) { Reported.push_back(B); });
  Show(AtCorner(Switch));
  const FSlateRect Before = RectOf(*Switch);
  for (int I = 0; I < 3; ++I) {
    Frame(1.0f);  // apart, so the clicks are not a double click
    Click(CentreOf(*Switch));
  }
  EXPECT_EQ(Reported, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(RectNear(Before, {0, 0, 36, 20}));
}

TEST_F(KitWidgets, StepperHasBigStepsOnlyWhenAsked) {
  int Steps = 0, BigSteps = 0;
  auto Small = SNew(SLumivaleStepper).Label("May").OnStep([&](int32_t D) { Steps += D; });
  auto Big = SNew(SLumivaleStepper).Label("May").OnStep([&](int32_t D) { Steps += D; }).OnBigStep([&](int32_t D) { BigSteps += D; });
  // Looks exactly two levels down, at the children of the stepper's rows, and keeps their order
  // from left to right. The pointers do not own the buttons, so the stepper has to outlive the
  // list.
  auto Buttons = [](const SWidget& Stepper) {
    std::vector<SLumivaleButton*> Found;
    Stepper.ForEachChild([&](SWidget& Row) {
      Row.ForEachChild([&](SWidget& C) {
        if (auto* B = dynamic_cast<SLumivaleButton*>(&C)) Found.push_back(B);
      });
    });
    return Found;
  };
  EXPECT_EQ(Buttons(*Small).size(), 2u);
  const auto BigButtons = Buttons(*Big);
  // The list is indexed further down, so the test stops here if the number of buttons is wrong.
  ASSERT_EQ(BigButtons.size(), 4u);
  Show(AtCorner(SNew(SBox).WidthOverride(300.f)[Big]));
  // Outermost first: big back, back, forward, big forward.
  for (auto* B : BigButtons) {
    Frame(1.0f);
    Click(CentreOf(*B));
  }
  // A step back and a step forward cancel out, so both sums return to 0. A sum of 0 would also
  // result if no button reported anything, which is why one more click on a single button follows.
  EXPECT_EQ(Steps, 0);
  EXPECT_EQ(BigSteps, 0);
  Frame(1.0f);
  Click(CentreOf(*BigButtons[0]));
  EXPECT_EQ(BigSteps, -1);
  // Focus goes to the ordinary step back, the second button, and not to the outermost one.
  EXPECT_EQ(Big->FocusWidget.get(), BigButtons[1]);
}

TEST_F(KitWidgets, SliderReportsTheEndOfAChangeOncePerWayOfLettingGo) {
  float Value = 0.5f;
  int Ends = 0;
  auto Slider = SNew(SLumivaleSlider).Min(0).Max(10).Step(1).Value(TAttribute<float>::Create([&] { return Value; }))
                    .OnValueChanged([&](float V) { Value = V; }).OnEndChange([&] { ++Ends; });
  // A width of 112 leaves a track of 100 after 6 units at either end, so with a range of 0 to 10
  // one step is 10 units of travel.
  Show(AtCorner(SNew(SBox).WidthOverride(112.f)[Slider]));
  const FSlateRect R = RectOf(*Slider->FocusWidget);
  // A third of the way along is 3.3, which rounds to the step at 3; the move to 0.76 below is 7.6
  // and rounds to 8.
  App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {R.Left + 6 + 100 * 0.33, R.GetCenter().Y});
  EXPECT_FLOAT_EQ(Value, 3.0f);  // the mouse moves in steps
  App().ProcessMouseMoveEvent({R.Left + 6 + 100 * 0.76, R.GetCenter().Y});
  EXPECT_FLOAT_EQ(Value, 8.0f);
  EXPECT_EQ(Ends, 0);
  // The button is let go well to the right of the slider, and the change must still end, once. The
  // value stays at 8, as the later step to 9 shows.
  App().ProcessMouseButtonUpEvent(EKeys::LeftMouseButton, {R.Left + 200, R.GetCenter().Y});
  EXPECT_EQ(Ends, 1);
  // The keyboard takes hold with Enter, steps with the arrows and lets go with Enter.
  App().SetKeyboardFocus(Slider->FocusWidget, EFocusCause::Navigation);
  Key(EKeys::Enter);
  Key(EKeys::Right);
  EXPECT_FLOAT_EQ(Value, 9.0f);
  Key(EKeys::Enter);
  EXPECT_EQ(Ends, 2);
  EXPECT_EQ(Slider->FocusWidget->GetCursor(), EMouseCursor::Hand);
}

TEST_F(KitWidgets, SentenceTakesNoRoomWhenEmptyAndIdle) {
  auto Sentence = SNew(SLumivaleSentence);
  Show(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Sentence] + SVerticalBox::Slot().AutoHeight()[Leaf(10, 10)]));
  EXPECT_EQ(Sentence->GetVisibility(), EVisibility::Collapsed);
  // Busy with no text is enough to show the sentence, though it still lets the pointer through.
  Sentence->Set("", true);
  Frame();
  EXPECT_EQ(Sentence->GetVisibility(), EVisibility::HitTestInvisible);
  EXPECT_EQ(Sentence->ThrobberBox->GetVisibility(), EVisibility::HitTestInvisible);
  EXPECT_NEAR(RectOf(*Sentence).Width(), 14 + 8, 0.5);  // the throbber alone, with its gap
  Sentence->Set("Loading models", false);
  Frame();
  EXPECT_EQ(Sentence->ThrobberBox->GetVisibility(), EVisibility::Collapsed);
  EXPECT_EQ(Sentence->TextBlock->GetText(), "Loading models");
  Sentence->Set("", false);
  // The visibility follows Set at once, with no frame in between.
  EXPECT_EQ(Sentence->GetVisibility(), EVisibility::Collapsed);
}

TEST_F(KitWidgets, FadeWithAutoHideFollowsTheCursorAndTheClock) {
  // The cursor is placed before the fade is built, so this jump cannot count as movement later on.
  App().SetCursorPos({100, 100});
  auto Content = Leaf(50, 50);
  auto Fade = SNew(SLumivaleFade)[Content];
  Show(AtCorner(Fade));
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 1.0f);
  for (int I = 0; I < 29; ++I) Frame(0.1f);  // 2.9 s after it was built
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 1.0f);
  App().SetCursorPos({100.5, 100.4});  // half a unit is no movement
  for (int I = 0; I < 5; ++I) Frame(0.1f);  // 3.4 s: fully faded
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 0.0f);
  // Once fully faded, the content is collapsed and not just transparent, so it can no longer take
  // clicks.
  EXPECT_EQ(Content->GetVisibility(), EVisibility::Collapsed);
  App().SetCursorPos({101.1, 100.4});  // 0.6 along x wakes it
  Frame(0.1f);
  // One frame of 0.1 s gives 0.1 / 0.35 = 0.2857, so a full fade takes 0.35 s. Four more frames
  // would pass 1, where the opacity stops.
  EXPECT_NEAR(Fade->GetOpacity(), 0.2857, 0.001);
  EXPECT_EQ(Content->GetVisibility(), EVisibility::SelfHitTestInvisible);
  for (int I = 0; I < 4; ++I) Frame(0.1f);
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 1.0f);
}

TEST_F(KitWidgets, FadeWithoutAutoHideShowsOnlyAfterAFlash) {
  App().SetCursorPos({10, 10});
  auto Content = Leaf(50, 50);
  auto Fade = SNew(SLumivaleFade).AutoHide(false)[Content];
  Show(AtCorner(Fade));
  EXPECT_EQ(Content->GetVisibility(), EVisibility::Collapsed);
  // Without auto-hide even a large cursor move must leave the content hidden; it takes a Flash to
  // show it.
  App().SetCursorPos({300, 300});
  Frame(0.5f);
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 0.0f);
  Fade->Flash();
  for (int I = 0; I < 20; ++I) Frame(0.1f);  // 2 s later
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 1.0f);
  // The second flash, 2 s after the first, starts the waiting time afresh instead of adding to
  // what was left.
  Fade->Flash();
  for (int I = 0; I < 29; ++I) Frame(0.1f);  // 4.9 s after the first flash, 2.9 after the second
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 1.0f);
  for (int I = 0; I < 5; ++I) Frame(0.1f);
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 0.0f);
}

TEST_F(KitWidgets, FadeStaysShownWhileHoveredOrKeptShown) {
  bool bKeep = false;
  auto Content = Leaf(50, 50);
  auto Fade = SNew(SLumivaleFade).KeepShown(TAttribute<bool>::Create([&] { return bKeep; }))[Content];
  Show(AtCorner(Fade));
  App().ProcessMouseMoveEvent({20, 20});
  // Six seconds is far beyond the time after which an unattended fade hides, so hovering alone is
  // keeping it visible.
  for (int I = 0; I < 60; ++I) Frame(0.1f);
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 1.0f);
  App().ProcessMouseMoveEvent({400, 400});
  bKeep = true;
  for (int I = 0; I < 60; ++I) Frame(0.1f);
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 1.0f);
  bKeep = false;
  // One second is enough here, because the waiting time ran out while the content was being kept.
  // Letting go starts the fade without another full wait.
  for (int I = 0; I < 10; ++I) Frame(0.1f);
  EXPECT_FLOAT_EQ(Fade->GetOpacity(), 0.0f);
}

TEST_F(KitWidgets, ChoiceReportsEveryClickOnceAndMarksOnlyAValidChoice) {
  std::vector<int32_t> Chosen;
  int32_t Current = 1;
  auto Choice = SNew(SLumivaleChoice).Options({"mm", "cm", "m"}).Chosen(TAttribute<int32_t>::Create([&] { return Current; }))
                    .OnChosen([&](int32_t I) { Chosen.push_back(I); });
  auto Empty = SNew(SLumivaleChoice);
  // With no options there is nothing to focus, so callers must be ready for a null focus widget.
  EXPECT_EQ(Empty->FocusWidget, nullptr);
  Show(AtCorner(Choice));
  // The focus widget is the first option, index 0, even though option 1 is the chosen one.
  Click(CentreOf(*Choice->FocusWidget));
  Click(CentreOf(*Choice->FocusWidget));  // a double click: once
  Frame(1.0f);
  // Ten units in from the right edge lies in the last option, index 2. The second that has passed
  // makes this a click of its own.
  Click({RectOf(*Choice).Right - 10, CentreOf(*Choice).Y});
  EXPECT_EQ(Chosen, (std::vector<int32_t>{0, 2}));
  Current = 7;  // outside the options: nothing is marked, nothing breaks
  Frame();
}
}  // namespace
