// The sun and surroundings panels: what their controls report, the ranges and steps of their
// sliders, texts that follow their getters every frame, and the blocks that take no room while
// their flags say so.
#include <functional>
#include <string>
#include <vector>

#include "SlateTestSupport.h"
#include "Screens/LumivaleSunPanel.h"
#include "Screens/LumivaleSurroundingsPanel.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Slider.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleButton.h"

namespace {

class SidePanels : public FStyledSlateTest {
 protected:
  void SetUp() override {
    FStyledSlateTest::SetUp();
    App().SetWindowSize(1280, 900);
  }
  double TopOf(const std::string& Shown) const {
    const auto Block = Text(Shown);
    return Block ? RectOf(*Block).Top : -1.0;
  }
  // Clicks each button in turn, a second apart so that no two make a double click.
  void ClickEach(const std::vector<std::shared_ptr<SLumivaleButton>>& Buttons) {
    for (const auto& Button : Buttons) {
      Frame(1.0f);
      Click(CentreOf(*Button));
    }
  }
  // The value the slider shows after its handle was taken in the middle and dragged to that
  // share of its track (beyond the ends too).
  float DragTo(const SSlider& Slider, double Share) {
    const FSlateRect R = RectOf(Slider);
    const double Y = R.GetCenter().Y;
    Frame(1.0f);
    App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {R.GetCenter().X, Y});
    App().ProcessMouseMoveEvent({R.Left + 6 + (R.Right - R.Left - 12) * Share, Y});
    App().ProcessMouseButtonUpEvent(EKeys::LeftMouseButton, {R.Left + 6 + (R.Right - R.Left - 12) * Share, Y});
    return Slider.GetValue();
  }
};

TEST_F(SidePanels, TheSunPanelsChevronsReportTheirStepsAndItsSliderTheHour) {
  std::vector<std::string> Reported;
  float Hour = 12.5f;
  const auto Note = [&](const std::string& What) { return [&, What](int32_t D) { Reported.push_back(What + std::to_string(D)); }; };
  Show(AtCorner(SNew(SLumivaleSunPanel)
                    .TimeOfDay(TAttribute<float>::Create([&] { return Hour; }))
                    .TimeText("12:30")
                    .DateText("2024-06-21")
                    .PlaceText("38.72°, -9.14° · Europe/Lisbon")
                    .OnTimeChanged([&](float V) { Hour = V; })
                    .OnTimeStep(Note("time"))
                    .OnTimeBigStep(Note("hour"))
                    .OnDateStep(Note("day"))
                    .OnDateBigStep(Note("month"))));
  for (const char* Shown : {"12:30", "2024-06-21", "38.72°, -9.14° · Europe/Lisbon"}) EXPECT_TRUE(Text(Shown)) << Shown;
  for (const char* Key : {"sunTime", "sunDate", "sunPlace"}) EXPECT_TRUE(Text(LocalText(Key))) << Key;

  // Time, then date; each outermost first: a big step back, a step back, forward, big forward.
  const auto Buttons = Painted<SLumivaleButton>();
  ASSERT_EQ(Buttons.size(), 8u);
  ClickEach(Buttons);
  EXPECT_EQ(Reported, (std::vector<std::string>{"hour-1", "time-1", "time1", "hour1", "month-1", "day-1", "day1", "month1"}));

  // The slider spans the whole day and moves in whole minutes.
  const auto Sliders = Painted<SSlider>();
  ASSERT_EQ(Sliders.size(), 1u);
  EXPECT_FLOAT_EQ(DragTo(*Sliders[0], -0.2), 0.0f);
  EXPECT_FLOAT_EQ(DragTo(*Sliders[0], 1.2), 24.0f);
  const float Inside = DragTo(*Sliders[0], 0.4321);
  EXPECT_NEAR(Inside * 60.0f, std::round(Inside * 60.0f), 1e-3) << Inside;
  EXPECT_GT(Inside, 9.0f);
  EXPECT_LT(Inside, 12.0f);
}

TEST_F(SidePanels, TheSunPanelsTextsFollowTheirGettersAndUnboundEventsDoNothing) {
  std::string Time = "23:45";
  auto Panel = SNew(SLumivaleSunPanel).TimeText(TAttribute<std::string>::Create([&] { return Time; })).PlaceText("0.00°, 0.00° · ");
  Show(AtCorner(Panel));
  EXPECT_TRUE(Text("23:45"));
  Time = "00:00";
  Frame();
  EXPECT_TRUE(Text("00:00"));
  EXPECT_FALSE(Text("23:45"));
  ClickEach(Painted<SLumivaleButton>());
  DragTo(*Painted<SSlider>()[0], 0.5);
  EXPECT_TRUE(Text("00:00"));
}

struct FSliderCase {
  int32_t Index;  // in painting order: plants, then reach
  float Min, Max, Step;
};

TEST_F(SidePanels, TheSurroundingsSlidersKeepTheirRangesAndSteps) {
  float Plants = 1.0f, Reach = 1.0f;
  Show(AtCorner(SNew(SLumivaleSurroundingsPanel)
                    .Looks({"Garden", "Meadow"})
                    .PlantDensity(TAttribute<float>::Create([&] { return Plants; }))
                    .OnPlantsChanged([&](float V) { Plants = V; })
                    .Reach(TAttribute<float>::Create([&] { return Reach; }))
                    .OnReachChanged([&](float V) { Reach = V; })));
  const auto Sliders = Painted<SSlider>();
  ASSERT_EQ(Sliders.size(), 2u);
  for (const FSliderCase& Case : {FSliderCase{0, 0.0f, 2.0f, 0.1f}, FSliderCase{1, 0.5f, 1.5f, 0.05f}}) {
    SSlider& Slider = *Sliders[static_cast<size_t>(Case.Index)];
    EXPECT_FLOAT_EQ(DragTo(Slider, -0.3), Case.Min) << Case.Index;
    EXPECT_FLOAT_EQ(DragTo(Slider, 1.3), Case.Max) << Case.Index;
    const float Inside = DragTo(Slider, 0.37);
    const float Steps = (Inside - Case.Min) / Case.Step;
    EXPECT_NEAR(Steps, std::round(Steps), 1e-3) << Case.Index << ": " << Inside;
    // The keyboard takes hold with Enter and steps with the arrows.
    App().SetKeyboardFocus(Sliders[static_cast<size_t>(Case.Index)], EFocusCause::Navigation);
    Key(EKeys::Enter);
    Key(EKeys::Left);
    Key(EKeys::Enter);
    EXPECT_NEAR(Slider.GetValue(), Inside - Case.Step, 1e-4) << Case.Index;
  }
  EXPECT_NE(Plants, 1.0f);
  EXPECT_NE(Reach, 1.0f);
}

TEST_F(SidePanels, BlocksTakeNoRoomWhileTheirFlagsSaySo) {
  bool bRoom = false, bBuilding = false, bPad = true;
  int32_t Chosen = -1;
  std::vector<std::string> Reported;
  const auto Note = [&](const std::string& What) { return [&, What](int32_t D) { Reported.push_back(What + std::to_string(D)); }; };
  auto Panel = SNew(SLumivaleSurroundingsPanel)
                   .RoomShown(TAttribute<bool>::Create([&] { return bRoom; }))
                   .RoomText("room on")
                   .OnRoomStep(Note("room"))
                   .BuildingShown(TAttribute<bool>::Create([&] { return bBuilding; }))
                   .BuildingText("building none")
                   .OnBuildingStep(Note("building"))
                   .Looks({"Garden", "Meadow", "Forest"})
                   .ChosenLook(TAttribute<int32_t>::Create([&] { return Chosen; }))
                   .OnLookChosen(Note("look"))
                   .GroundText("Grass")
                   .OnGroundStep(Note("ground"))
                   .PadText("Paving")
                   .OnPadStep(Note("pad"))
                   .PadShown(TAttribute<bool>::Create([&] { return bPad; }));
  Show(AtCorner(Panel));
  const std::string Look = LocalText("surroundingsLook");
  const double LookAtTop = TopOf(Look);
  ASSERT_GE(LookAtTop, 0);
  EXPECT_FALSE(Text("room on"));
  EXPECT_FALSE(Text("building none"));
  EXPECT_TRUE(Text("Paving"));

  // Pad, ground and look report; without the pad the plants follow the ground at once.
  const double PlantsWithPad = TopOf(LocalText("surroundingsPlants"));
  bPad = false;
  Frame();
  EXPECT_FALSE(Text("Paving"));
  const double PlantsWithoutPad = TopOf(LocalText("surroundingsPlants"));
  EXPECT_LT(PlantsWithoutPad, PlantsWithPad);
  const double GroundBottom = RectOf(*Text("Grass")).Bottom;
  EXPECT_LT(PlantsWithoutPad - GroundBottom, 2 * 14 + 30) << "one divider between the ground and the plants";

  // The room and building blocks come back on the next frame, above the look.
  bRoom = bBuilding = true;
  Frame();
  EXPECT_TRUE(Text("room on"));
  EXPECT_TRUE(Text("building none"));
  EXPECT_GT(TopOf(Look), LookAtTop);
  EXPECT_LT(TopOf(LocalText("surroundingsRoom")), TopOf(LocalText("surroundingsBuilding")));

  // Room, building, the three looks, ground: each control reports.
  const auto Buttons = Painted<SLumivaleButton>();
  ASSERT_EQ(Buttons.size(), 2u + 2u + 3u + 2u);
  ClickEach(Buttons);
  EXPECT_EQ(Reported, (std::vector<std::string>{"room-1", "room1", "building-1", "building1", "look0", "look1", "look2", "ground-1", "ground1"}));
}

TEST_F(SidePanels, LooksWiderThanThePanelAreDrawnSmallerWithinIt) {
  int32_t Clicked = -1;
  auto Panel = SNew(SLumivaleSurroundingsPanel).Looks({"Garden", "Meadow", "Forest", "Courtyard", "Orchard"}).OnLookChosen([&](int32_t I) {
    Clicked = I;
  });
  Show(AtCorner(Panel));
  ASSERT_TRUE(Text("Orchard"));
  EXPECT_LE(RectOf(*Text("Orchard")).Right, RectOf(*Panel).Right);
  Click(CentreOf(*Text("Orchard")));
  EXPECT_EQ(Clicked, 4);
}

TEST_F(SidePanels, UnsetFlagsHideRoomAndBuildingAndShowThePad) {
  Show(AtCorner(SNew(SLumivaleSurroundingsPanel).RoomText("room on").BuildingText("building none").PadText("Paving").Looks({"Garden"})));
  EXPECT_FALSE(Text("room on"));
  EXPECT_FALSE(Text("building none"));
  EXPECT_TRUE(Text("Paving"));
}

}  // namespace
