/*
 * Checks how the engine loop's picture rate limit follows the window's state, recent input and the
 * busy flags. The fixture owns a loop; a test makes an FLumivaleRest, injects input events, ticks
 * the loop in steps of a tenth of a second and reads the limit back from the loop. The busy flags
 * and the window state event are reached statically and do not belong to one FLumivaleRest, so the
 * tests clear their flags and remove their bindings before they end.
 */
#include <gtest/gtest.h>

#include "../Support/TestHome.h"
#include "Loop/EngineLoop.h"
#include "Viewing/LumivaleRest.h"

namespace {

class RestTest : public ::testing::Test {
 protected:
  // The flags are global and would outlive a test that stopped early, so every test starts with
  // none set.
  void SetUp() override { GLumivaleBusyFlags = 0; }
  void Send(EInputEventKind Kind) {
    FInputEvent E;
    E.Kind = Kind;
    Loop.InjectEvent(E);
  }
  // Steps the loop for Seconds in frames of a tenth of a second.
  void Run(double Seconds) {
    // Adding 0.5 rounds to the nearest frame count: 1.5 seconds give 15 frames, 0.2 seconds give
    // 2.
    for (int Frame = 0; Frame < static_cast<int>(Seconds * 10 + 0.5); ++Frame) Loop.Tick(0.1f);
  }
  FTestHome Home;
  FEngineLoop Loop;
};

TEST_F(RestTest, InFrontTheQuietRateComesAfterTheIdleTimeAndInputEndsIt) {
  FLumivaleRest Rest;
  std::vector<ELumivaleWindowState> States;
  const auto Binding = FLumivaleRest::OnWindowStateChanged().Add([&](ELumivaleWindowState S) { States.push_back(S); });
  Run(1);
  EXPECT_EQ(Loop.GetMaxFPS(), 60);
  EXPECT_TRUE(FLumivaleRest::IsAtFullRate());
  EXPECT_TRUE(States.empty());  // the initial state needs no event
  Run(120);
  EXPECT_EQ(Loop.GetMaxFPS(), 10);
  EXPECT_FALSE(FLumivaleRest::IsAtFullRate());
  Send(EInputEventKind::MouseMove);
  Loop.Tick(0.1f);
  EXPECT_EQ(Loop.GetMaxFPS(), 60);
  // A long busy period keeps full rate; the quiet rate comes RestAfterSeconds after it ends.
  FLumivaleRest::SetBusy(ELumivaleBusy::Transition, true);
  FLumivaleRest::SetBusy(ELumivaleBusy::Loading, true);
  FLumivaleRest::SetBusy(ELumivaleBusy::Transition, false);
  EXPECT_EQ(GLumivaleBusyFlags, ELumivaleBusy::Loading);
  Run(300);
  EXPECT_EQ(Loop.GetMaxFPS(), 60);
  FLumivaleRest::SetBusy(ELumivaleBusy::Loading, false);
  // The idle time of 120 seconds starts when the last flag clears, so the 300 busy seconds do not
  // count: 119 is still too early, 121 is enough.
  Run(119);
  EXPECT_EQ(Loop.GetMaxFPS(), 60);
  Run(2);
  EXPECT_EQ(Loop.GetMaxFPS(), 10);
  FLumivaleRest::OnWindowStateChanged().Remove(Binding);
}

TEST_F(RestTest, BehindRestsAfterThreeSecondsAndMinimisedIdlesUnlessBusy) {
  FLumivaleRest Rest;
  std::vector<ELumivaleWindowState> States;
  const auto Binding = FLumivaleRest::OnWindowStateChanged().Add([&](ELumivaleWindowState S) { States.push_back(S); });
  Send(EInputEventKind::KeyDown);
  Send(EInputEventKind::FocusLost);
  Run(2);
  EXPECT_EQ(Loop.GetMaxFPS(), 60);
  // Full rate ends as soon as the window is behind, while the limit itself stays at 60 until three
  // seconds have passed.
  EXPECT_FALSE(FLumivaleRest::IsAtFullRate());
  Run(1.5);
  EXPECT_EQ(Loop.GetMaxFPS(), 2);
  Send(EInputEventKind::Minimized);
  Run(0.2);
  // Minimised, the loop is held back by idling instead of by the limit, which returns from 2 to
  // 60.
  EXPECT_EQ(Loop.GetMaxFPS(), 60);
  EXPECT_TRUE(Loop.GetIdleWhenNotForeground());
  FLumivaleRest::SetBusy(ELumivaleBusy::Recording, true);
  Loop.Tick(0.1f);
  EXPECT_FALSE(Loop.GetIdleWhenNotForeground());
  FLumivaleRest::SetBusy(ELumivaleBusy::Recording, false);
  // Coming back counts as activity even without input.
  Send(EInputEventKind::Restored);
  Send(EInputEventKind::FocusGained);
  Run(119);
  EXPECT_EQ(Loop.GetMaxFPS(), 60);
  EXPECT_EQ(States, (std::vector<ELumivaleWindowState>{ELumivaleWindowState::Behind, ELumivaleWindowState::Minimised,
                                                       ELumivaleWindowState::InFront}));
  FLumivaleRest::OnWindowStateChanged().Remove(Binding);
}

TEST_F(RestTest, GameConfigurationSetsTheRates) {
  Home.Write("data/lumivale/Config/Game.ini", "[Lumivale]\nRestAfterSeconds=30\nQuietPicturesPerSecond=5\n");
  // The reload comes after the write and before the FLumivaleRest is made, so the new values are
  // in the cache from its first read on.
  FConfigCache::Get().Reload();
  FLumivaleRest Rest;
  Run(29);
  EXPECT_EQ(Loop.GetMaxFPS(), 60);
  Run(2);
  EXPECT_EQ(Loop.GetMaxFPS(), 5);
}

TEST_F(RestTest, RatesThatAreNotPositiveNumbersCountAsAbsent) {
  for (const char* Value : {"0", "-5", "nan", "-inf", "inf", "1e-300"}) {
    Home.Write("data/lumivale/Config/Game.ini", std::string("[Lumivale]\nRestAfterSeconds=0\nMaxPicturesPerSecond=") +
                                                    Value + "\nQuietPicturesPerSecond=" + Value + "\n");
    FConfigCache::Get().Reload();
    FLumivaleRest Rest;
    // With a rest time of 0 the quiet rate would come at once; the flag holds full rate long
    // enough to read the default of 60 before the default of 10.
    FLumivaleRest::SetBusy(ELumivaleBusy::Loading, true);
    Loop.Tick(0.1f);
    EXPECT_EQ(Loop.GetMaxFPS(), 60) << Value;
    FLumivaleRest::SetBusy(ELumivaleBusy::Loading, false);
    Run(1);
    EXPECT_EQ(Loop.GetMaxFPS(), 10) << Value;
  }
}

}  // namespace
