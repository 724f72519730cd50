#include <gtest/gtest.h>

#include "../Support/TestHome.h"
#include "Loop/Ticker.h"
#include "Viewing/LumivaleWindowMemory.h"

namespace {

// A window the test moves by hand, on one monitor of 1920 x 1080 at scale 1.
class WindowMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWindowSourcesForTests([this](FLumivaleWindowFrame& Out) { Out = Window; return true; }, [] {
      FLumivaleMonitor M;
      M.Name = "DP-1";
      M.DisplayRect = {0, 0, 1920, 1080};
      M.WorkArea = {0, 0, 1920, 1040};
      M.bPrimary = true;
      return std::vector<FLumivaleMonitor>{M};
    });
    FLumivaleSettings::StartWindowPlacementMemory();
  }
  void TearDown() override {
    FLumivaleSettings::StopWindowPlacementMemory();
    SetWindowSourcesForTests(nullptr, nullptr);
  }
  void Watch(int Looks) {
    for (int I = 0; I < Looks; ++I) FTSTicker::GetCoreTicker().Tick(0.5f);
  }
  int SavedLeft() { return LoadWindowPlacement().Left; }

  FTestHome Home;
  FLumivaleWindowFrame Window{100, 100, 800, 600, false, false, false};
};

TEST_F(WindowMemoryTest, APlaceIsStoredOnlyOnceTheWindowHoldsStill) {
  for (int Step = 1; Step <= 6; ++Step) {  // dragged for three seconds
    Window.Left = 100 + 50 * Step;
    Watch(1);
    EXPECT_EQ(SavedLeft(), 0) << Step;
  }
  Watch(1);  // held still for one look
  EXPECT_EQ(SavedLeft(), 400);

  // Minimised: nothing stored; restored to the old place: nothing new.
  Window.bMinimized = true;
  Watch(3);
  Window.bMinimized = false;
  Watch(3);
  EXPECT_EQ(SavedLeft(), 400);
}

TEST_F(WindowMemoryTest, FullScreenIsNeverStoredAndTheFirstWindowedFrameAfterItIsSkipped) {
  Window.bFullScreen = true;
  Window.Left = 0;
  Watch(3);
  EXPECT_EQ(SavedLeft(), 0);
  EXPECT_TRUE(FLumivaleSettings::IsFullScreen());  // the engine's mode follows the real window
  Window = {300, 200, 800, 600, false, false, false};
  Watch(2);
  EXPECT_EQ(SavedLeft(), 0);  // the first windowed frame after full screen
  Window.Left = 320;
  Watch(2);
  EXPECT_EQ(SavedLeft(), 320);
  EXPECT_FALSE(FLumivaleSettings::IsFullScreen());
}

TEST_F(WindowMemoryTest, StopStoresTheLastFrameAndTheKeysHelpFlagStays) {
  Window.Left = 250;
  FLumivaleSettings::StopWindowPlacementMemory();
  EXPECT_EQ(SavedLeft(), 250);
  EXPECT_FALSE(FLumivaleSettings::IsWindowPlacementMemoryRunning());
  EXPECT_FALSE(FLumivaleSettings::GetKeysHelpSeen());
  FLumivaleSettings::SetKeysHelpSeen();
  FConfigCache::Get().Reload();
  EXPECT_TRUE(FLumivaleSettings::GetKeysHelpSeen());
}

}  // namespace
