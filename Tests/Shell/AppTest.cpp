#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../Support/PumpUntil.h"
#include "../Support/TestHome.h"
#include "Core/FileHelper.h"
#include "Loop/PlatformTime.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleLinks.h"

extern char** environ;

namespace {

// The real application, started headless in the test's home.
pid_t Start(const std::vector<std::string>& Arguments) {
  std::vector<char*> Argv;
  std::string Program = LUMIVALE_APP;
  Argv.push_back(Program.data());
  std::vector<std::string> Copy = Arguments;
  for (auto& A : Copy) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = -1;
  return posix_spawn(&Pid, Program.c_str(), nullptr, nullptr, Argv.data(), environ) == 0 ? Pid : -1;
}

int WaitForExit(pid_t Pid) {
  int Status = 0;
  if (waitpid(Pid, &Status, 0) != Pid) return -1;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

// Waits until the new instance answers on its link socket (an empty message only asks it to raise
// its window) and has written its journal's banner. Files a killed run left behind do not count.
bool WaitUntilServing() {
  return WaitUntil([] { return SendLinkToRunningInstance("", ""); }, 20) &&
         WaitUntil([] { return ReadJournal().find("] Graphics mode: ") != std::string::npos; }, 20);
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  FTestHome Home;
};

TEST_F(AppTest, SecondStartHandsOverAndEndsAndQuitSignalsEndCleanly) {
  const pid_t First = Start({});
  ASSERT_GT(First, 0);
  ASSERT_TRUE(WaitUntilServing());
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"-link=korvix-lumivale://open?s=x&t=y"}, std::vector<std::string>{}}) {
    const double Before = FPlatformTime::Seconds();
    const pid_t Second = Start(Arguments);
    ASSERT_GT(Second, 0);
    EXPECT_EQ(WaitForExit(Second), 0);
    EXPECT_LT(FPlatformTime::Seconds() - Before, 5.0);  // far below: the hand-off is one message
  }
  ASSERT_EQ(kill(First, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(First), 0);
  const std::string Journal = ReadJournal();
  EXPECT_NE(Journal.find("] Ended cleanly\n"), std::string::npos) << Journal;
  EXPECT_FALSE(FFileHelper::FileExists(JournalMarkerPath()));
}

TEST_F(AppTest, RunKilledOutrightIsFoundUncleanByTheNext) {
  const pid_t First = Start({});
  ASSERT_GT(First, 0);
  ASSERT_TRUE(WaitUntilServing());
  ASSERT_EQ(kill(First, SIGKILL), 0);
  EXPECT_EQ(WaitForExit(First), 128 + SIGKILL);

  const pid_t Next = Start({});  // the lock died with the killed run: this one is the first
  ASSERT_GT(Next, 0);
  ASSERT_TRUE(WaitUntilServing());
  ASSERT_EQ(kill(Next, SIGINT), 0);
  EXPECT_EQ(WaitForExit(Next), 0);
  const std::string Journal = ReadJournal();
  EXPECT_NE(Journal.find("The run before did not end cleanly"), std::string::npos) << Journal;
  EXPECT_NE(ReadJournalBefore().find("KORVIX Lumivale"), std::string::npos);
  EXPECT_EQ(ReadJournalBefore().find("Ended cleanly"), std::string::npos);
}

TEST_F(AppTest, AHugeSavedGameIniNeitherHoldsTheLinkBackNorIgnoresAQuit) {
  std::string Text = "[Lumivale]\n";
  // Quadratic reading took minutes at this size; linear reading takes a moment, sanitizers or not.
  for (int I = 0; I < 200000; ++I) Text += "Key" + std::to_string(I) + "=" + std::to_string(I) + "\n";
  Home.Write("data/lumivale/Config/Game.ini", Text);
  // Quit at once while it starts: it ends, by its own hand or the signal's.
  const pid_t Early = Start({});
  ASSERT_GT(Early, 0);
  usleep(100000);
  ASSERT_EQ(kill(Early, SIGTERM), 0);
  const int EarlyStatus = WaitForExit(Early);
  EXPECT_TRUE(EarlyStatus == 0 || EarlyStatus == 128 + SIGTERM) << EarlyStatus;
  // Left to start, it serves links, and a quit then ends it cleanly.
  const pid_t First = Start({});
  ASSERT_GT(First, 0);
  EXPECT_TRUE(WaitUntilServing());
  ASSERT_EQ(kill(First, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(First), 0);
}

}  // namespace
