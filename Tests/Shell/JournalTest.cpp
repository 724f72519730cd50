/*
 * Tests the journal file through a run's start, writes and end. A marker file exists while a run
 * is going, and a start that finds one reports that the run before was unclean. Other tests move
 * the clock by hand to check the stamps, fill the file almost to its limit, and check the summary
 * line about frame times. Each run gets its own home, so files from one test do not count in
 * another.
 */
#include <gtest/gtest.h>

#include "../Support/TestHome.h"
#include "Core/FileHelper.h"
#include "Loop/PlatformTime.h"
#include "Shell/LumivaleJournal.h"

namespace {

// Only text closed by a newline counts: "a\nb" gives just "a".
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::size_t Start = 0;
  for (auto End = Text.find('\n'); End != std::string::npos; End = Text.find('\n', Start)) {
    Result.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Result;
}

// The text after the "[hh:mm:ss] " stamp.
std::string Body(const std::string& Line) { return Line.size() > 11 ? Line.substr(11) : Line; }

TEST(JournalTest, FirstRunThenACrashThenACleanEnd) {
  FTestHome Home;
  // First run ever: nothing to move, not unclean, four banner lines.
  EXPECT_FALSE(JournalStart("1.2.3"));
  auto First = Lines(ReadJournal());
  // Stops here if lines are missing, since the checks below index them.
  ASSERT_EQ(First.size(), 4u);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
  EXPECT_EQ(First[0].rfind("[00:00:00] KORVIX Lumivale 1.2.3, started ", 0), 0u) << First[0];
  EXPECT_EQ(Body(First[1]).rfind("System: Linux ", 0), 0u);
  EXPECT_EQ(Body(First[2]).rfind("Graphics: ", 0), 0u);
  EXPECT_EQ(Body(First[3]).rfind("Graphics mode: ", 0), 0u);
  EXPECT_TRUE(FFileHelper::FileExists(JournalMarkerPath()));
  JournalWrite("A model placed: 3 parts");
  // The run "crashes": no JournalEnd. The next start finds the marker.
  EXPECT_TRUE(JournalStart("1.2.3"));
  const auto Second = Lines(ReadJournal());
  // The four banner lines plus the notice about the unclean run.
  ASSERT_EQ(Second.size(), 5u);
  EXPECT_EQ(Body(Second[4]), "The run before did not end cleanly (a crash, a forced quit or a power cut)");
  // The crashed run's journal was moved aside, not overwritten, and its last line is intact.
  EXPECT_EQ(Body(Lines(ReadJournalBefore()).back()), "A model placed: 3 parts");
  JournalEnd();
  EXPECT_EQ(Body(Lines(ReadJournal()).back()), "Ended cleanly");
  EXPECT_FALSE(FFileHelper::FileExists(JournalMarkerPath()));
  // After the end nothing more is written; the next run is clean.
  JournalWrite("late");
  EXPECT_EQ(Body(Lines(ReadJournal()).back()), "Ended cleanly");
  EXPECT_FALSE(JournalStart("1.2.3"));
}

TEST(JournalTest, LinesCarryHoursMinutesAndSecondsSinceTheStart) {
  FTestHome Home;
  JournalStart("1");
  // 3725.9 s is 1 h, 2 min and 5.9 s; the stamp cuts the fraction, giving 01:02:05.
  FPlatformTime::AdvanceForTests(3725.9);
  JournalWrite("a");
  // Advances by the rest, so 25 hours have passed in total. Hours go on past 24 instead of
  // starting again at 00.
  FPlatformTime::AdvanceForTests(25 * 3600.0 - 3725.9);
  JournalWrite("b");
  const auto All = Lines(ReadJournal());
  EXPECT_EQ(All[All.size() - 2], "[01:02:05] a");
  EXPECT_EQ(All.back().substr(0, 10), "[25:00:00]");
}

TEST(JournalTest, SizeLimitTakesTheLastFittingLineThenTheNoticeAndNothingMore) {
  struct FCase { std::string Text; bool bWritten; };
  const FCase Cases[] = {
      {"abcd", true},           // 1,048,560 + 11 + 4 + 1 = exactly the limit
      {"abcde", false},         // one over
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", true},  // four characters of two bytes: counted as four
  };
  for (const auto& Case : Cases) {
    FTestHome Home;
    JournalStart("1");
    // Leaves exactly 16 bytes free: 11 for the stamp, 4 for the text and 1 for the newline. The
    // banner's length varies, so the filler is worked out from the real file size.
    const std::string Filler(static_cast<std::size_t>(JournalLimit - 16 - FFileHelper::FileSize(JournalPath())), 'x');
    ASSERT_TRUE(FFileHelper::AppendToFile(JournalPath(), Filler));
    ASSERT_EQ(FFileHelper::FileSize(JournalPath()), JournalLimit - 16);
    JournalWrite(Case.Text);
    JournalWrite("after");
    JournalEnd();
    const std::string Text = ReadJournal();
    const std::string Notice = "The journal is full; nothing more is written this run\n";
    if (Case.bWritten) {
      // The filler has no newline and the text joins its line, so the end of the file is compared
      // instead of split lines. The accented text takes 8 bytes and so passes the byte limit by 4,
      // as the check counts characters.
      EXPECT_EQ(Text.substr(Text.size() - Case.Text.size() - 1 - Notice.size()), Case.Text + "\n" + Notice) << Case.Text;
    } else {
      EXPECT_EQ(Text.substr(Text.size() - Notice.size()), Notice);
      EXPECT_EQ(Text.find(Case.Text), std::string::npos);
    }
    EXPECT_EQ(Text.find("Ended cleanly"), std::string::npos);
    // JournalEnd removes the marker even when there was no room for its closing line.
    EXPECT_FALSE(FFileHelper::FileExists(JournalMarkerPath()));  // the next run is still clean
  }
}

TEST(JournalTest, SpeedLineSumsRatesAndSlowFrames) {
  // Empty lists must give zeros, not a division by zero.
  EXPECT_EQ(SpeedLine({}, {}),
            "Speed: walking 0 pictures a second for 0 s, 0 over 50 ms, the longest 0 ms; still 0 pictures a second");
  // Walking: 4 frames in 0.2 s make 20 a second, and 0.2 s is shown as 0. The frames of 0.06 and
  // 0.1 s are over 50 ms. Still: 2 frames in 1 s.
  EXPECT_EQ(SpeedLine({0.02f, 0.02f, 0.06f, 0.1f}, {0.5f, 0.5f}),
            "Speed: walking 20 pictures a second for 0 s, 2 over 50 ms, the longest 100 ms; still 2 pictures a second");
}

}  // namespace
