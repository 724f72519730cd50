/*
 * Checks that a launched program gets its argument unchanged and that the browser opener turns
 * down other schemes, options and empty text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../Support/TestHome.h"
#include "Process/ProcessLauncher.h"
#include "Process/UrlOpener.h"

namespace {

TEST(ProcessTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
  FTestHome Home;
  // A shell would split this at the spaces and the semicolon.
  const std::string Marker = Home.Path() + "/made by touch; rm -rf $HOME";
  ASSERT_TRUE(FProcessLauncher::LaunchDetached("touch", {Marker}));
  // The program runs detached, so its file may come late; wait up to five seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(Marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(Marker));
  EXPECT_FALSE(FProcessLauncher::LaunchDetached("lumivale-no-such-program", {}));
}

TEST(ProcessTest, TheBrowserOpenerRefusesAnythingButWebAddresses) {
  FXdgUrlOpener Opener;
  for (const char* Address : {"file:///etc/passwd", "javascript:alert(1)", "--help", "", "korvix-lumivale://open"})
    EXPECT_FALSE(Opener.OpenUrl(Address)) << Address;
}

}  // namespace
