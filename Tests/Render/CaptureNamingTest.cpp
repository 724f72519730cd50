#include <gtest/gtest.h>

#include <fstream>

#include "../Support/TestHome.h"
#include "RenderTestSupport.h"
#include "Viewing/LumivaleCaptureFilePath.h"

using RenderTest::FTemporaryFolder;

namespace {

std::tm At(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  std::tm Time{};
  Time.tm_year = Year - 1900;
  Time.tm_mon = Month - 1;
  Time.tm_mday = Day;
  Time.tm_hour = Hour;
  Time.tm_min = Minute;
  Time.tm_sec = Second;
  return Time;
}

// Points the user's folders at a fresh home for the test.
struct FFreshHome {
  FTestHome Restored;  // first made, last gone: HOME and the XDG variables come back at the end
  FTemporaryFolder Home;
  FFreshHome() {
    setenv("HOME", Home.Path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Home / ".config").c_str(), 1);
  }
};

TEST(CaptureNamingTest, CleansTitles) {
  const std::string Long(90, 'x');
  std::string LongUtf8;
  for (int I = 0; I < 85; ++I) LongUtf8 += "\xC3\xA4";  // ä, two bytes each
  struct FCase { std::string Title, Expected; };
  const FCase Cases[] = {
      {"A/B:C", "A B C"},
      {"", "Lumivale"},
      {"  House  ", "House"},
      {"?*<>|", "Lumivale"},                      // nothing left: never a name starting with a space
      {"a&b\\c\"d%e#f@g^h", "a b c d e f g h"},
      {std::string("Tab\there\nnul\0x", sizeof("Tab\there\nnul\0x") - 1), "Tabherenulx"},  // control characters and NUL go
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 stays
      {"bad\xC3(byte\xFF", "bad(byte"},               // broken UTF-8 goes
      {Long, std::string(80, 'x')},
      {LongUtf8, LongUtf8.substr(0, 160)},            // the cut is on whole characters
      {std::string(79, 'y') + " z", std::string(79, 'y')},  // trimmed again after the cut
  };
  for (const FCase& Case : Cases) EXPECT_EQ(CleanCaptureTitle(Case.Title), Case.Expected) << Case.Title;
}

TEST(CaptureNamingTest, NamesFilesInTheProductFolderAndNumbersTakenOnes) {
  FFreshHome Fresh;
  const std::tm Time = At(2026, 3, 5, 14, 7, 9);
  const std::string Pictures = Fresh.Home / "Pictures/KORVIX Lumivale/";
  EXPECT_EQ(MakeCaptureFilePath("A/B:C", false, Time), Pictures + "A B C 2026-03-05 14.07.09.png");
  EXPECT_EQ(MakeCaptureFilePath("", false, Time), Pictures + "Lumivale 2026-03-05 14.07.09.png");
  // Handed out before: taken even though no file was ever written (or it was deleted since).
  EXPECT_EQ(MakeCaptureFilePath("a/b:c", false, Time), Pictures + "a b c 2026-03-05 14.07.09 (2).png");
  EXPECT_EQ(MakeCaptureFilePath("A/B:C", false, Time), Pictures + "A B C 2026-03-05 14.07.09 (3).png");

  // Anything already on disk under the name counts as taken, a folder too.
  const std::string Videos = Fresh.Home / "Videos/KORVIX Lumivale/";
  std::filesystem::create_directories(Videos + "Tour 2026-03-05 14.07.10.mp4");
  std::ofstream(Videos + "Tour 2026-03-05 14.07.10 (2).mp4") << "x";
  EXPECT_EQ(MakeCaptureFilePath("Tour", true, At(2026, 3, 5, 14, 7, 10)), Videos + "Tour 2026-03-05 14.07.10 (3).mp4");
}

TEST(CaptureNamingTest, UsesTheDesktopsFoldersWhenNamed) {
  FFreshHome Fresh;
  std::filesystem::create_directories(Fresh.Home / ".config");
  std::ofstream(Fresh.Home / ".config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"/srv/Filme\"\n";
  EXPECT_EQ(GetCaptureFolder(false), Fresh.Home / "Bilder/KORVIX Lumivale");
  EXPECT_EQ(GetCaptureFolder(true), "/srv/Filme/KORVIX Lumivale");
}

}  // namespace
