// The application boots in this process against the test platform named by the layered Game.ini.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Platform/LumivalePlatform.h"

TEST(ApplicationStart, TheLayeredConfigurationPointsTheClientAtTheTestPlatform) {
  FAppHarness App;
  App.Start();
  EXPECT_EQ(App.Client().ServerBase, App.Platform().GetBaseUrl());
  App.Advance(0.5);
  App.Stop();
  EXPECT_NE(App.Journal().find("Ended cleanly"), std::string::npos) << App.Journal();
}
