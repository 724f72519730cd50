/*
 * Exercises the configuration cache with its shipped and saved layers, the ini parser and the path
 * helpers that decide where files live. The fixture points the program's folders at a test home
 * and reloads the cache, so a case starts from the shipped layer plus what it writes itself. Cases
 * then write a file or set values, flush, reload and read back; Reload forgets the values in
 * memory, so what is read afterwards came from disk. The cache and the environment variables are
 * shared by the whole process, so folders must be set before the Reload meant to see them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "../Support/TestHome.h"
#include "Config/Config.h"
#include "Config/ConfigFile.h"
#include "Core/FileHelper.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"
#include "Paths/Paths.h"

namespace {

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must precede the Reload below, which looks for the shipped files in this folder.
    setenv("LUMIVALE_CONTENT_DIR", (Home.Path() + "/content").c_str(), 1);
    Home.Write("content/Config/Game.ini",
               "; shipped\n[Lumivale]\nServer = https://shipped.example/ \nTestServer=https://test.example\n"
               "[/Script/EngineSettings.GeneralProjectSettings]\nProjectVersion=2.1.0\n");
    // The cache outlives a single test, so without this the values set by an earlier case would
    // still be there.
    FConfigCache::Get().Reload();
  }
  void TearDown() override { unsetenv("LUMIVALE_CONTENT_DIR"); }
  // Declared before Config, so the test folders are in place by the time the cache is first asked
  // for.
  FTestHome Home;
  FConfigCache& Config = FConfigCache::Get();
};

TEST_F(ConfigTest, SavedFileOfTheSameNameOverridesTheShippedOneKeyByKey) {
  // Section and key are written in lower case here but capitalised in the file: lookups ignore
  // case.
  EXPECT_EQ(Config.GetString(EConfigFile::Game, "lumivale", "server"), "https://shipped.example/");
  // Holds one key only. Server must change while TestServer and ProjectVersion still come from the
  // shipped file, which shows the layers merge per key, not per file or section.
  Home.Write("data/lumivale/Config/Game.ini", "[Lumivale]\nServer=http://127.0.0.1:9000\n");
  Config.Reload();
  EXPECT_EQ(Config.GetString(EConfigFile::Game, "Lumivale", "Server"), "http://127.0.0.1:9000");
  EXPECT_EQ(Config.GetString(EConfigFile::Game, "Lumivale", "TestServer"), "https://test.example");
  EXPECT_EQ(Config.GetString(EConfigFile::Game, "/Script/EngineSettings.GeneralProjectSettings", "ProjectVersion"), "2.1.0");
  // A key in neither layer gives an empty optional, so a caller can tell "not set" from a set
  // value.
  EXPECT_FALSE(Config.GetString(EConfigFile::Game, "Lumivale", "Website"));
}

TEST_F(ConfigTest, UserSettingsWrittenAtomicallyAndReadBackTyped) {
  Config.SetString(EConfigFile::GameUserSettings, "Lumivale", "Email", "a@b.c");
  Config.SetBool(EConfigFile::GameUserSettings, "Lumivale", "bKeysHelpSeen", true);
  Config.SetInt(EConfigFile::GameUserSettings, "Lumivale", "WindowPlaceLeft", -12);
  Config.SetDouble(EConfigFile::GameUserSettings, "Lumivale", "EyeHeightMm", 1650.5);
  // Edge blanks and a line break in one value; written as it stands, the break would start a
  // second line that reads as the key "next".
  Config.SetString(EConfigFile::GameUserSettings, "Lumivale", "Odd", " padded\nnext=line ");
  // The flush has to come before the Reload further down, or the values set above would be lost.
  ASSERT_TRUE(Config.Flush(EConfigFile::GameUserSettings));
  const std::string Path = Home.SavedDir() + "/Config/GameUserSettings.ini";
  ASSERT_TRUE(FFileHelper::FileExists(Path));
  // No temporary file is left beside it.
  int Files = 0;
  // Each regular file adds 1, so a leftover temporary file would make the sum 2.
  for (const auto& Entry : std::filesystem::directory_iterator(Home.SavedDir() + "/Config")) Files += Entry.is_regular_file();
  EXPECT_EQ(Files, 1);

  Config.Reload();
  EXPECT_EQ(Config.GetString(EConfigFile::GameUserSettings, "Lumivale", "Email"), "a@b.c");
  EXPECT_EQ(Config.GetBool(EConfigFile::GameUserSettings, "Lumivale", "bKeysHelpSeen"), true);
  EXPECT_EQ(Config.GetInt(EConfigFile::GameUserSettings, "Lumivale", "WindowPlaceLeft"), -12);
  EXPECT_EQ(Config.GetDouble(EConfigFile::GameUserSettings, "Lumivale", "EyeHeightMm"), 1650.5);
  // A value with a line break cannot plant a key; edge blanks survive through quotes.
  EXPECT_EQ(Config.GetString(EConfigFile::GameUserSettings, "Lumivale", "Odd"), " padded next=line ");
  EXPECT_FALSE(Config.GetString(EConfigFile::GameUserSettings, "Lumivale", "next"));

  // Removes in lower case the key that was set as "Email"; removal ignores case like reading does.
  Config.RemoveKey(EConfigFile::GameUserSettings, "Lumivale", "email");
  ASSERT_TRUE(Config.Flush(EConfigFile::GameUserSettings));
  Config.Reload();
  EXPECT_FALSE(Config.GetString(EConfigFile::GameUserSettings, "Lumivale", "Email"));
}

TEST_F(ConfigTest, TypedReadsRefuseTextsThatAreNotNumbers) {
  // Mixes usable lines with broken ones: text without "=", a line without a key and a section
  // header that is never closed. None of them may stop the lines after it from being read.
  Home.Write("data/lumivale/Config/GameUserSettings.ini",
             "garbage line\n[Lumivale]\nA=12abc\nB=\nC=yes\nD=maybe\nE=+7\nF=1e3\n=novalue\n[broken\nG=1\n");
  Config.Reload();
  struct FCase { const char* Key; std::optional<int> Int; std::optional<bool> Bool; };
  // The whole text must fit the type: "12abc" is no number, not 12, and an empty value is neither
  // 0 nor false. "+7" is 7 but no boolean, while "1" is both 1 and true. G follows the unclosed
  // "[broken" and is still found in Lumivale, so that line does not change the section.
  const FCase Cases[] = {{"A", std::nullopt, std::nullopt}, {"B", std::nullopt, std::nullopt},
                         {"C", std::nullopt, true},         {"D", std::nullopt, std::nullopt},
                         {"E", 7, std::nullopt},            {"G", 1, true}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(Config.GetInt(EConfigFile::GameUserSettings, "Lumivale", Case.Key), Case.Int) << Case.Key;
    EXPECT_EQ(Config.GetBool(EConfigFile::GameUserSettings, "Lumivale", Case.Key), Case.Bool) << Case.Key;
  }
  EXPECT_EQ(Config.GetDouble(EConfigFile::GameUserSettings, "Lumivale", "F"), 1000.0);
}

TEST_F(ConfigTest, EveryLineEndingAndAByteOrderMarkReadAndEveryKeyKeptOnSave) {
  struct FCase { const char* What; const char* Start; const char* End; };
  const FCase Cases[] = {{"LF", "", "\n"}, {"CR LF", "", "\r\n"}, {"CR only", "", "\r"},
                         {"byte-order mark", "\xEF\xBB\xBF", "\n"}, {"byte-order mark, CR LF", "\xEF\xBB\xBF", "\r\n"}};
  for (const auto& Case : Cases) {
    const std::string E = Case.End;
    // Writes the same content afresh for each case, so the Server key saved in the previous round
    // is gone. The doubled line ending makes a blank line before [Other].
    Home.Write("data/lumivale/Config/GameUserSettings.ini",
               Case.Start + ("[Lumivale]" + E + "Email=a@b.c" + E + "WindowPlaceWidth=900" + E + E + "[Other]" + E +
                             "EyeHeightMm=1650" + E));
    Config.Reload();
    EXPECT_EQ(Config.GetString(EConfigFile::GameUserSettings, "Lumivale", "Email"), "a@b.c") << Case.What;
    EXPECT_EQ(Config.GetInt(EConfigFile::GameUserSettings, "Lumivale", "WindowPlaceWidth"), 900) << Case.What;
    // A save of one key keeps the others.
    Config.SetString(EConfigFile::GameUserSettings, "Lumivale", "Server", "https://x.example");
    ASSERT_TRUE(Config.Flush(EConfigFile::GameUserSettings));
    Config.Reload();
    EXPECT_EQ(Config.GetString(EConfigFile::GameUserSettings, "Lumivale", "Email"), "a@b.c") << Case.What;
    EXPECT_EQ(Config.GetInt(EConfigFile::GameUserSettings, "Lumivale", "WindowPlaceWidth"), 900) << Case.What;
    // The saved key went into Lumivale; this one shows that a section the save did not touch is
    // written back too.
    EXPECT_EQ(Config.GetInt(EConfigFile::GameUserSettings, "Other", "EyeHeightMm"), 1650) << Case.What;
    EXPECT_EQ(Config.GetString(EConfigFile::GameUserSettings, "Lumivale", "Server"), "https://x.example") << Case.What;
  }
}

TEST_F(ConfigTest, AFlushOnThePoolWritesTheNewestLayerBeforeReloadReadsAndAnswersOnTheGameThread) {
  // The answers are delivered to the thread marked here, which is also the one that drains the
  // tasks below.
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  // Filled without a lock, because the answers are expected on this thread, inside
  // ProcessUntilIdle.
  std::vector<bool> Answers;
  bool bAnsweredOnGameThread = true;
  for (const char* Email : {"first@b.c", "second@b.c"}) {
    Config.SetString(EConfigFile::GameUserSettings, "Lumivale", "Email", Email);
    Config.FlushInBackground(EConfigFile::GameUserSettings, [&](bool bWritten) {
      Answers.push_back(bWritten);
      bAnsweredOnGameThread = bAnsweredOnGameThread && FGameThreadTasks::IsInGameThread();
    });
  }
  // Forgetting what was set: only the file can bring it back.
  Config.Reload();
  // Two flushes were handed over just before the Reload, so it has to let them reach the file
  // first, and the older value must not land last.
  EXPECT_EQ(Config.GetString(EConfigFile::GameUserSettings, "Lumivale", "Email"), "second@b.c");
  // Waits at most 2000 rounds of a millisecond or a little more, so a lost answer fails the test
  // instead of hanging it.
  for (int Spin = 0; Spin < 2000 && Answers.size() < 2; ++Spin) {
    FGameThreadTasks::ProcessUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Answers, (std::vector<bool>{true, true}));
  EXPECT_TRUE(bAnsweredOnGameThread);
}

// The program may end right after a setting was handed to the pool (the first model placed, then
// the window closed): it must still reach the disk, whichever of the pool and the configuration
// was made first. Here the pool comes first, as in a program whose first work was a download.
TEST(ConfigAtExitTest, AFlushStillQueuedWhenTheProgramEndsReachesTheDisk) {
  // In this style the child is a fresh start of the test program, not a bare fork, so it does not
  // inherit a parent whose worker threads are missing.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this body again from the start and finds the parent's folder in its variables.
  if (!getenv("LUMIVALE_CONFIG_EXIT_TEST_HOME")) {
    // mkdtemp replaces the six X in place, hence a string that can be written to.
    std::string Pattern = (std::filesystem::temp_directory_path() / "lumivale-test-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(Pattern.data()));
    setenv("LUMIVALE_CONFIG_EXIT_TEST_HOME", Pattern.c_str(), 1);
  }
  const std::string Root = getenv("LUMIVALE_CONFIG_EXIT_TEST_HOME");
  FThreadPool& Pool = FThreadPool::Get();
  // The block runs in the child only; the parent waits for it to end and checks that the exit code
  // is 0.
  EXPECT_EXIT(
      {
        setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
        FConfigCache& Config = FConfigCache::Get();
        Config.Reload();
        // Every worker busy, so the flush waits in the queue while the program ends.
        for (std::size_t I = 0; I < Pool.NumThreads(); ++I) Pool.Post([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
        Config.SetBool(EConfigFile::GameUserSettings, "Lumivale", "bKeysHelpSeen", true);
        Config.FlushInBackground(EConfigFile::GameUserSettings, nullptr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // Read by the parent after the child has ended, so the text can only have come from a write
  // finished before the exit.
  const auto Written = FFileHelper::LoadFileToString(Root + "/data/lumivale/Config/GameUserSettings.ini");
  EXPECT_TRUE(Written && Written->find("bKeysHelpSeen=True") != std::string::npos) << (Written ? *Written : "no file");
  std::error_code Error;
  std::filesystem::remove_all(Root, Error);
  // Otherwise a repeated run in the same process would take the folder just removed for its own.
  unsetenv("LUMIVALE_CONFIG_EXIT_TEST_HOME");
}

TEST(ConfigFileTest, AFileOfManyKeysAndSectionsIsReadWholeAndStillEditable) {
  // Hundreds of thousands of keys or sections: each costs the same to read, however many came before.
  constexpr int Count = 300000;
  // One section with 300000 keys, then 300000 sections with a key each, so both kinds of lookup
  // meet a large number of entries.
  std::string Text = "[Big]\n";
  for (int I = 0; I < Count; ++I) Text += "Key" + std::to_string(I) + "=" + std::to_string(I) + "\n";
  for (int I = 0; I < Count; ++I) Text += "[S" + std::to_string(I) + "]\nK=" + std::to_string(I) + "\n";
  FConfigFile File = FConfigFile::Parse(Text);
  EXPECT_EQ(File.Get("big", "KEY299999"), "299999");
  EXPECT_EQ(File.Get("s299999", "k"), "299999");
  // Key6 comes right after the removed entry, so reading and changing it next would show a lookup
  // left pointing at an old position.
  EXPECT_TRUE(File.Remove("Big", "Key5"));
  EXPECT_FALSE(File.Get("Big", "Key5"));
  EXPECT_EQ(File.Get("Big", "Key6"), "6");
  File.Set("BIG", "key6", "six");
  EXPECT_EQ(File.Get("Big", "Key6"), "six");
  // The "=" matters: "Key5=" does not match Key50 or Key500, which are still in the text.
  EXPECT_EQ(File.ToString().find("Key5="), std::string::npos);
}

TEST(PathsTest, FoldersFollowTheXdgVariablesAtEachCall) {
  FTestHome Home;
  EXPECT_EQ(FPaths::ProjectSavedDir(), Home.Path() + "/data/lumivale");
  EXPECT_EQ(FPaths::ProjectCacheDir(), Home.Path() + "/cache/lumivale");
  EXPECT_EQ(FPaths::GeneratedConfigDir(), Home.Path() + "/data/lumivale/Config");
  EXPECT_EQ(FPaths::RuntimeDir(), Home.Path() + "/runtime");
  // Unset or relative XDG values fall back to the home folder.
  setenv("XDG_DATA_HOME", "relative/path", 1);
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(FPaths::ProjectSavedDir(), Home.Path() + "/.local/share/lumivale");
  EXPECT_EQ(FPaths::ProjectCacheDir(), Home.Path() + "/.cache/lumivale");
  // Without a session runtime folder: a private one, only the user's.
  unsetenv("XDG_RUNTIME_DIR");
  const std::string Private = FPaths::RuntimeDir();
  ASSERT_FALSE(Private.empty());
  // A successful stat shows that RuntimeDir gave a folder that already exists, not just a name.
  struct stat Info {};
  ASSERT_EQ(stat(Private.c_str(), &Info), 0);
  // 0700 is read, write and enter for the owner and nothing for group or others.
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
  EXPECT_EQ(FPaths::Combine("a/", "/b"), "a/b");
}

}  // namespace
