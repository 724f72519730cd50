/*
 * Checks the pieces that put captures on disk: finding the user's folders, writing PNG files and
 * shrinking pictures to thumbnails. The folder cases build a throwaway home with its own
 * user-dirs.dirs and compare the path found. The PNG tests read files back and count what is left
 * in the folder, so leftover temporary files are noticed. The thumbnail test works purely in
 * memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "../Support/TestHome.h"
#include "Capture/PngWriter.h"
#include "Capture/UserFolders.h"
#include "RenderTestSupport.h"
#include "Viewing/LumivaleThumbnail.h"

using RenderTest::FTemporaryFolder;

namespace {

// The channels vary differently across the picture, so swapped channels, rows or columns show up
// in a comparison. Alpha starts at 128 and varies too, so losing it would be noticed.
std::vector<FColor> Gradient(int32_t Width, int32_t Height) {
  std::vector<FColor> Pixels(static_cast<size_t>(Width) * Height);
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X)
      Pixels[static_cast<size_t>(Y) * Width + X] = FColor(X * 255 / Width, Y * 255 / Height, (X + Y) % 256, 128 + X % 128);
  return Pixels;
}

TEST(UserFoldersTest, ReadsTheDesktopsNamesAndFallsBackToNone) {
  struct FCase {
    const char* File;  // contents of user-dirs.dirs, null for no file
    EUserFolder Kind;
    std::string Expected;  // "~" stands for the home folder
  };
  // Beyond the plain case, the rows fix these rules: a trailing slash is dropped, the last of two
  // entries wins, and escaped quotes are unescaped. An entry for another kind of folder does not
  // count.
  const FCase Cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", EUserFolder::Pictures, "~/Bilder"},
      {"# comment\nXDG_VIDEOS_DIR=\"/srv/media/films/\"\n", EUserFolder::Videos, "/srv/media/films"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", EUserFolder::Pictures, "~/B"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", EUserFolder::Pictures, "~/My \"Pics\""},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", EUserFolder::Pictures, ""},          // switched off
      {"XDG_PICTURES_DIR=\"relative/path\"\n", EUserFolder::Pictures, ""},    // not a folder name
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", EUserFolder::Pictures, ""},      // not $HOME
      {"XDG_PICTURES_DIR=\"$HOME/unterminated\n", EUserFolder::Pictures, ""},
      {"XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", EUserFolder::Pictures, ""},
      {nullptr, EUserFolder::Videos, ""},
  };
  for (const FCase& Case : Cases) {
    FTestHome Restored;  // HOME and the XDG variables come back after each case
    FTemporaryFolder Home;
    setenv("HOME", Home.Path.c_str(), 1);
    // The variables are set before the lookup, which finds user-dirs.dirs under XDG_CONFIG_HOME
    // and expands $HOME from HOME.
    setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
    mkdir((Home / "config").c_str(), 0700);
    // The temporary stream closes at the end of this statement, so the contents are on disk before
    // the lookup reads them.
    if (Case.File) std::ofstream(Home / "config/user-dirs.dirs") << Case.File;
    std::string Expected = Case.Expected;
    // Only now is the home path known, so "~/Bilder" becomes the temporary path followed by
    // "/Bilder".
    if (!Expected.empty() && Expected[0] == '~') Expected = Home.Path + Expected.substr(1);
    EXPECT_EQ(FUserFolders::FindKnownFolder(Case.Kind), Expected) << (Case.File ? Case.File : "(no file)");
    EXPECT_EQ(FUserFolders::GetProfileFolder(), Home.Path);
  }
}

TEST(PngWriterTest, WritesCompleteFilesThatReadBackExactly) {
  FTemporaryFolder Folder;
  // Unequal, odd sides reveal a swapped width and height or a wrong row length.
  const std::vector<FColor> Pixels = Gradient(37, 19);
  ASSERT_EQ(FPngWriter::WriteBgra(Folder / "a.png", 37, 19, Pixels), EPngError::None);
  const RenderTest::FPngRead Read = RenderTest::ReadPng(Folder / "a.png");
  ASSERT_TRUE(Read.bOk);
  EXPECT_EQ(Read.Width, 37);
  EXPECT_EQ(Read.Height, 19);
  EXPECT_EQ(Read.Pixels, Pixels);
  // Nothing but the file itself is left in the folder (the temporary name is gone).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path), std::filesystem::directory_iterator()), 1);

  // Encoding in memory must give the same bytes as the file, so the two ways of writing a PNG
  // cannot drift apart.
  const std::vector<uint8_t> Encoded = FPngWriter::EncodeBgra(37, 19, Pixels);
  std::ifstream File(Folder / "a.png", std::ios::binary);
  EXPECT_EQ(Encoded, std::vector<uint8_t>(std::istreambuf_iterator<char>(File), {}));
}

TEST(PngWriterTest, RefusesMismatchedSizesAndKeepsAnOlderFileOnFailure) {
  FTemporaryFolder Folder;
  const std::vector<FColor> Pixels = Gradient(4, 4);
  struct FCase { int32_t Width, Height; };
  // There are 16 pixels: 4 x 3 needs 12 and 5 x 4 needs 20. The pair -4 x -4 also multiplies to
  // 16, so comparing the product alone would let it through.
  for (const FCase Case : {FCase{4, 3}, FCase{0, 16}, FCase{16, 0}, FCase{-4, -4}, FCase{5, 4}}) {
    EXPECT_EQ(FPngWriter::WriteBgra(Folder / "b.png", Case.Width, Case.Height, Pixels), EPngError::SizeMismatch);
    // Encoding has no error code; an empty result is its sign of failure.
    EXPECT_TRUE(FPngWriter::EncodeBgra(Case.Width, Case.Height, Pixels).empty());
  }
  EXPECT_FALSE(std::filesystem::exists(Folder / "b.png"));
  // The writer does not create a missing parent folder; that is the caller's task.
  EXPECT_EQ(FPngWriter::WriteBgra(Folder / "missing/c.png", 4, 4, Pixels), EPngError::CannotCreate);

  // A folder standing where the file should go: the rename fails and the temporary file goes.
  std::filesystem::create_directories(Folder / "taken.png/inside");
  EXPECT_EQ(FPngWriter::WriteBgra(Folder / "taken.png", 4, 4, Pixels), EPngError::CannotRename);
  // The one entry left is the taken.png folder itself; the iterator does not descend, so "inside"
  // is not counted.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path), std::filesystem::directory_iterator()), 1);
}

TEST(ThumbnailTest, ShrinksInStoredValuesAndComesOutOpaque) {
  // A two-colour checkerboard shrunk by 8 comes out as its plain mean (not the mean in linear
  // light), and opaque.
  std::vector<FColor> Checker(64 * 32);
  // Adding the row number to the column shifts every other row; with an even width, the index
  // alone would give stripes.
  for (int32_t I = 0; I < 64 * 32; ++I) Checker[I] = ((I % 64 + I / 64) % 2) ? FColor(200, 100, 0, 255) : FColor(0, 100, 200, 55);
  // Each result pixel stands for an 8 x 8 block, half of each colour: red (200 + 0) / 2 = 100,
  // alpha (255 + 55) / 2 = 155. Resizing alone therefore keeps transparency; MakeThumbnail is what
  // makes the result opaque.
  const std::vector<FColor> Small = ResizeColors(Checker, 64, 32, 8, 4);
  ASSERT_EQ(Small.size(), 32u);
  for (const FColor& C : Small) {
    EXPECT_NEAR(C.R, 100, 3);  // the mean in linear light would be near 147
    EXPECT_NEAR(C.B, 100, 3);
    EXPECT_NEAR(C.A, 155, 3);
  }
  const std::vector<FColor> Thumbnail = MakeThumbnail(std::vector<FColor>(960 * 540, FColor(9, 8, 7, 0)), 960, 540);
  ASSERT_EQ(Thumbnail.size(), 480u * 270u);
  EXPECT_EQ(Thumbnail[1234], FColor(9, 8, 7, 255));
  // 63 x 32 is 2016 pixels but the checkerboard has 2048, and a mismatch gives an empty thumbnail.
  EXPECT_TRUE(MakeThumbnail(Checker, 63, 32).empty());
}

}  // namespace
