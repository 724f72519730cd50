/*
 * Checks the arithmetic between a saved window placement and a rectangle on the current monitors,
 * in both directions, along with the command line options and stored settings built on it.
 * Placements hold sizes and offsets divided by the monitor's scale, relative to that monitor;
 * rectangles hold desktop pixels. The tests share two monitors of different scale, so a forgotten
 * scale or monitor offset shows up in the numbers.
 */
#include <gtest/gtest.h>

#include "../Support/TestHome.h"
#include "LumivaleWindowPlacement.h"

namespace {

// Monitor rectangles are given as left, top, right, bottom, with the top at 0; the task bar is
// taken off the bottom of the work area only.
FLumivaleMonitor Monitor(const std::string& Name, int Left, int Width, int Height, int TaskBar, float Scale, bool bPrimary) {
  FLumivaleMonitor M;
  M.Name = Name;
  M.DisplayRect = {Left, 0, Left + Width, Height};
  M.WorkArea = {Left, 0, Left + Width, Height - TaskBar};
  M.DpiScale = Scale;
  M.bPrimary = bPrimary;
  return M;
}

const std::vector<FLumivaleMonitor> TwoMonitors = {Monitor("DP-1", 0, 1920, 1080, 40, 1.0f, true),
                                                   Monitor("HDMI-1", 1920, 3000, 2000, 0, 1.5f, false)};

// The screen size is that of HDMI-1 divided by its scale: 3000 / 1.5 = 2000 and 2000 / 1.5 = 1333,
// whatever Screen names.
FLumivaleWindowPlacement Saved(const std::string& Screen, int Left, int Top, int Width, int Height) {
  FLumivaleWindowPlacement P;
  P.Screen = Screen;
  P.ScreenWidth = 2000;
  P.ScreenHeight = 1333;
  P.Left = Left;
  P.Top = Top;
  P.Width = Width;
  P.Height = Height;
  return P;
}

TEST(WindowPlacementTest, RectangleForASavedPlacementStaysOnScreen) {
  // Unlike the monitors, Rect reads left, top, width, height. In the first case 80 % of 1920 x
  // 1040 is 1536 x 832, and the margins are (1920 - 1536) / 2 = 192 and (1040 - 832) / 2 = 104. In
  // the far right case 5000 * 1.5 = 7500 lies beyond the monitor, so the left edge stops 180
  // pixels before its right edge. Far to the left it is the window's right edge that stays 180
  // pixels inside: 1920 - 1500 + 180 = 600.
  struct FCase { const char* What; FLumivaleWindowPlacement Placement; FLumivaleWindowRect Rect; };
  const FCase Cases[] = {
      {"first run: 80 % of the primary work area, centred", {}, {192, 104, 1536, 832}},
      {"scale 1.5: size and offset scaled", Saved("HDMI-1", 100, 50, 1000, 600), {1920 + 150, 75, 1500, 900}},
      {"far right: keeps 180 pixels inside", Saved("hdmi-1", 5000, 10, 1000, 600), {1920 + 3000 - 180, 15, 1500, 900}},
      {"negative top raised to the work area", Saved("HDMI-1", 10, -300, 1000, 600), {1920 + 15, 0, 1500, 900}},
      {"larger than the work area: capped", Saved("HDMI-1", 0, 0, 4000, 4000), {1920, 0, 3000, 2000}},
      {"hand-edited values past the int range once scaled: capped",
       Saved("HDMI-1", 2000000000, -2000000000, 2000000000, 2000000000), {1920 + 3000 - 180, 0, 3000, 2000}},
      {"hand-edited values far negative: kept on screen",
       Saved("HDMI-1", -2000000000, 2000000000, 1000, 600), {1920 - 1500 + 180, 2000 - 180, 1500, 900}},
      {"monitor gone: primary, saved size, centred", Saved("DP-9", 10, 10, 800, 500), {560, 270, 800, 500}},
  };
  for (const auto& Case : Cases) {
    FLumivaleWindowPlacement P = Case.Placement;
    // Saved filled in the size of HDMI-1, which could still identify that monitor once the name
    // fails.
    if (std::string(Case.What).rfind("monitor gone", 0) == 0) P.ScreenWidth = 1;  // no size matches either
    const auto Rect = ComputeWindowRect(TwoMonitors, P);
    ASSERT_TRUE(Rect) << Case.What;
    EXPECT_EQ(*Rect, Case.Rect) << Case.What;
  }
  // Without monitors there is no rectangle at all, not an empty one.
  EXPECT_FALSE(ComputeWindowRect({}, {}));
}

TEST(WindowPlacementTest, MonitorsFromTheDisplaysAndAMadeUpOneWhenNoneIsUsable) {
  FDisplayInfo Primary;
  Primary.Name = "DP-1";
  Primary.DisplayLeft = 100;
  Primary.DisplayRight = 2020;
  Primary.DisplayBottom = 1080;
  Primary.WorkLeft = 100;
  Primary.WorkRight = 2020;
  Primary.WorkBottom = 1040;
  Primary.DpiScale = 1.25f;
  Primary.bPrimary = true;
  FDisplayInfo Empty;  // no area: never kept
  // The entry without an area is dropped, and the usable one keeps its real position at 100.
  auto Monitors = MonitorsFromDisplays({Empty, Primary});
  ASSERT_EQ(Monitors.size(), 1u);
  EXPECT_EQ(Monitors[0].Name, "DP-1");
  EXPECT_EQ(Monitors[0].DisplayRect.Left, 100);

  // A primary display whose work area is empty: one made-up monitor from (0, 0) at its size.
  FDisplayInfo NoWork = Primary;
  // The display still measures 1920 x 1080, but its work area has no height and so it is not
  // usable as it stands.
  NoWork.WorkBottom = NoWork.WorkTop;
  Monitors = MonitorsFromDisplays({Empty, NoWork});
  ASSERT_EQ(Monitors.size(), 1u);
  EXPECT_EQ(Monitors[0].Name, "");
  EXPECT_EQ(Monitors[0].DisplayRect.Left, 0);
  EXPECT_EQ(Monitors[0].DisplayRect.Width(), 1920);
  EXPECT_EQ(Monitors[0].DisplayRect.Height(), 1080);
  // The made-up monitor keeps the empty height of the work area; only the display size is usable.
  EXPECT_EQ(Monitors[0].WorkArea.Height(), 0);
  EXPECT_FLOAT_EQ(Monitors[0].DpiScale, 1.25f);
  EXPECT_TRUE(Monitors[0].bPrimary);
  // Without a primary display with a width nothing is made up.
  NoWork.DisplayRight = NoWork.DisplayLeft;
  EXPECT_TRUE(MonitorsFromDisplays({NoWork}).empty());
}

// The options start with a space so they can be appended to a command line. Full screen windowed
// mode gets a position but no size or mode. A single position or size option already given, in any
// case, suppresses the whole text.
TEST(WindowPlacementTest, OptionsOnTheCommandLineAndExplicitOptionsWin) {
  EXPECT_EQ(WindowPlacementOptions("", {Monitor("A", 0, 1920, 1080, 40, 1, true)}, {}, EWindowMode::Windowed),
            " -WinX=192 -WinY=104 -ResX=1536 -ResY=832 -Windowed");
  EXPECT_EQ(WindowPlacementOptions("", {Monitor("A", 0, 1920, 1080, 40, 1, true)}, {}, EWindowMode::WindowedFullScreen), " -WinX=192 -WinY=104");
  EXPECT_EQ(WindowPlacementOptions("-resx=800", TwoMonitors, {}, EWindowMode::Windowed), "");
  EXPECT_EQ(WindowPlacementOptions("-WINX=5", TwoMonitors, {}, EWindowMode::Windowed), "");
  EXPECT_EQ(WindowPlacementOptions("", {}, {}, EWindowMode::Windowed), "");
}

TEST(WindowPlacementTest, MakingAPlacementFromTheWindowRoundTrips) {
  const FLumivaleWindowRect Window{1920 + 150, 75, 1500, 900};
  // The monitor's offset comes off before the scale: (2070 - 1920) / 1.5 = 100, and 1500 / 1.5 =
  // 1000. The last argument is the previous placement, which matters only for the maximised
  // windows below.
  const FLumivaleWindowPlacement P = MakeWindowPlacement(TwoMonitors, Window, false, {});
  EXPECT_EQ(P.Screen, "HDMI-1");
  EXPECT_EQ(P.ScreenWidth, 2000);
  EXPECT_EQ(P.Left, 100);
  EXPECT_EQ(P.Width, 1000);
  EXPECT_EQ(ComputeWindowRect(TwoMonitors, P), Window);
  // Maximised on the same monitor: the normal rectangle is remembered.
  FLumivaleWindowPlacement Max = MakeWindowPlacement(TwoMonitors, {1920, 0, 3000, 2000}, true, P);
  EXPECT_TRUE(Max.bMaximized);
  // The maximised width would be 3000 / 1.5 = 2000; 1000 comes from the previous placement.
  EXPECT_EQ(Max.Width, 1000);
  // Maximised elsewhere: the default rectangle of that monitor.
  Max = MakeWindowPlacement(TwoMonitors, {0, 0, 1920, 1040}, true, P);
  EXPECT_EQ(Max.Screen, "DP-1");
  // 80 % of the 1920 pixel work area, since the previous rectangle belongs to HDMI-1.
  EXPECT_EQ(Max.Width, 1536);
  EXPECT_TRUE(Max.bMaximized);
  EXPECT_TRUE(WindowPlacementEquals(P, [&] { auto Q = P; Q.Screen = "hdmi-1"; return Q; }()));
}

TEST(WindowPlacementTest, StoredOnlyWithASizeAndReadBack) {
  FTestHome Home;
  // A placement without a size counts as success although nothing is written.
  EXPECT_TRUE(StoreWindowPlacement({}));
  EXPECT_FALSE(FConfigCache::Get().GetString(EConfigFile::GameUserSettings, "Lumivale", "WindowPlaceWidth"));
  // An entry under the key "WindowWidth" is expected to be gone once a placement has been stored.
  FConfigCache::Get().SetInt(EConfigFile::GameUserSettings, "Lumivale", "WindowWidth", 5);
  FLumivaleWindowPlacement P = Saved("HDMI-1", -20, 30, 1000, 600);
  P.bMaximized = true;
  ASSERT_TRUE(StoreWindowPlacement(P));
  FConfigCache::Get().Reload();
  EXPECT_TRUE(WindowPlacementEquals(LoadWindowPlacement(), P));
  EXPECT_FALSE(FConfigCache::Get().GetString(EConfigFile::GameUserSettings, "Lumivale", "WindowWidth"));
}

}  // namespace
