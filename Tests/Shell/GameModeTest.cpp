/*
 * Runs a whole application life in one process, from the config file through one loop tick to the
 * engine's end, and checks the order of the steps. Recording subclasses of the game instance, game
 * mode and pawn are registered by name, so the engine creates them from the ini text as it would
 * the real ones. They append to the shared Steps list around their base calls, noting what was
 * running at that moment. The list is compared only after the engine has been destroyed, because
 * its last four entries are written during that destruction.
 */
#include <gtest/gtest.h>

#include "../Support/TestHome.h"
#include "Core/FileHelper.h"
#include "Loop/EngineLoop.h"
#include "Loop/Ticker.h"
#include "Platform/CommandLine.h"
#include "Scene/LumivaleScene.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleLinks.h"
#include "Viewing/LumivaleWindowMemory.h"
#include "World/Controller.h"
#include "World/GameEngine.h"
#include "World/Pawn.h"

namespace {

// Shared by the recording classes and the test, which clears it before the engine starts.
std::vector<std::string> Steps;

// The application's classes with a record of when each step of their life ran and what it found.
class URecordingGameInstance : public ULumivaleGameInstance {
 public:
  void Init() override {
    ULumivaleGameInstance::Init();
    // Recorded after the base call, so it shows what Init has already set up: the link server and
    // the rest object.
    Steps.push_back(std::string("instance init, links served: ") + (IsLinkServerRunning() ? "yes" : "no") +
                    ", resting: " + (GetRest() ? "yes" : "no"));
  }
  void Shutdown() override {
    // One entry before the base call and one after it, so the list shows both the order and that
    // the link server was stopped by Shutdown.
    Steps.push_back("instance shutdown");
    ULumivaleGameInstance::Shutdown();
    Steps.push_back(std::string("after shutdown, links served: ") + (IsLinkServerRunning() ? "yes" : "no"));
  }
};

class ARecordingGameMode : public ALumivaleGameMode {
 public:
  void BeginPlay() override {
    Steps.push_back("mode begin play");
    ALumivaleGameMode::BeginPlay();
    Steps.push_back(std::string("journal running: ") + (FFileHelper::FileExists(JournalMarkerPath()) ? "yes" : "no") +
                    ", link timer: " + (GetWorld()->GetTimerManager().IsTimerActive(LinksTimer) ? "yes" : "no") +
                    ", placement memory: " + (FLumivaleSettings::IsWindowPlacementMemoryRunning() ? "yes" : "no") +
                    ", scene: " + (GetScene() ? "yes" : "no"));
  }
  void EndPlay(EEndPlayReason Reason) override {
    Steps.push_back("mode end play");
    ALumivaleGameMode::EndPlay(Reason);
    // Read after the base call, which writes the closing line. back() needs at least one complete
    // line in the journal.
    Steps.push_back("journal ends with: " + Lines().back());
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> Result;
    std::string Text = ReadJournal();
    // Skips the 11 characters of "[hh:mm:ss] " on each line; text after the last newline is left
    // out.
    for (std::size_t Start = 0, End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
      Result.push_back(Text.substr(Start + 11, End - Start - 11));
    return Result;
  }
};

class ARecordingPawn : public APawn {
 public:
  void BeginPlay() override { Steps.push_back("pawn begin play"); }
};

// These registrars run during static initialisation, before any test, so the names can already be
// found when the config is read.
const FClassRegistrar<URecordingGameInstance, ULumivaleGameInstance> InstanceClass("RecordingGameInstance", "/Script/Tests");
const FClassRegistrar<ARecordingGameMode, ALumivaleGameMode> ModeClass("RecordingGameMode", "/Script/Tests");
const FClassRegistrar<ARecordingPawn, APawn> PawnClass("RecordingPawn", "/Script/Tests");

TEST(GameModeTest, StartAndEndRunInOrderAgainstTheWorld) {
  FTestHome Home;
  // The instance class is given by its full path and the game mode by its short name, so both ways
  // of lookup are used.
  Home.Write("data/lumivale/Config/Game.ini",
             "[/Script/EngineSettings.GameMapsSettings]\nGameInstanceClass=/Script/Tests.RecordingGameInstance\n"
             "GlobalDefaultGameMode=RecordingGameMode\n");
  FConfigCache::Get().Reload();
  FCommandLine::Set({"Lumivale", "-korvixurl=korvix-lumivale://open?s=b&t=2", "-link=korvix-lumivale://open?s=a&t=1"});
  // The queue belongs to the process; links left by earlier tests would break the exact comparison
  // below.
  TakePendingLinks();
  Steps.clear();

  FEngineLoop Loop;
  {
    FGameEngine Engine;
    Engine.StartFromConfig();
    UWorld* World = Engine.GetWorld();
    ASSERT_NE(World, nullptr);
    Loop.SetWorld(World);
    // The cast succeeds only if the mode named in the config was really created.
    auto* Mode = dynamic_cast<ARecordingGameMode*>(World->GetAuthGameMode());
    ASSERT_NE(Mode, nullptr);
    // Both command-line links are queued, "link=" first.
    EXPECT_EQ(TakePendingLinks(), (std::vector<std::string>{"korvix-lumivale://open?s=a&t=1", "korvix-lumivale://open?s=b&t=2"}));

    // The pawn stands at (-800, 0, 90) cm looking along +X, possessed by the player.
    APlayerController* Player = World->GetFirstPlayerController();
    ASSERT_NE(Player, nullptr);
    ASSERT_NE(Player->GetPawn(), nullptr);
    // The default pawn is the person, which settles its capsule as it begins play.
    const FVector Spawned = Player->GetPawn()->GetActorLocation();
    EXPECT_EQ(Spawned.X, -800);
    EXPECT_EQ(Spawned.Y, 0);
    // The height has a tolerance of 5 because settling the capsule may move the pawn a little.
    EXPECT_NEAR(Spawned.Z, 90, 5);
    EXPECT_EQ(Player->GetPawn()->GetActorRotation().Yaw, 0);
    // A pawn spawned into the playing world begins its play at once.
    Mode->DefaultPawnClass = StaticClass<ARecordingPawn>();
    EXPECT_NE(Mode->SpawnDefaultPawnFor(Player, Player), nullptr);  // the start spot is ignored
    EXPECT_EQ(Steps.back(), "pawn begin play");

    // The link timer takes the whole queue every quarter second; nothing is put back.
    PushPendingLink("x");
    // One tick of exactly the timer's interval is enough to make it fire.
    Loop.Tick(0.25f);
    EXPECT_TRUE(TakePendingLinks().empty());
    // The loop outlives the engine, which is destroyed at the closing brace, so it must let go of
    // the world first.
    Loop.SetWorld(nullptr);
  }

  // The pawn appears once: the default person does not record, only the one spawned by hand.
  EXPECT_EQ(Steps, (std::vector<std::string>{
                       "instance init, links served: yes, resting: yes",
                       "mode begin play",
                       "journal running: yes, link timer: yes, placement memory: yes, scene: yes",
                       "pawn begin play",
                       "mode end play",
                       "journal ends with: Ended cleanly",
                       "instance shutdown",
                       "after shutdown, links served: no",
                   }));
  EXPECT_FALSE(FFileHelper::FileExists(JournalMarkerPath()));
  EXPECT_FALSE(FLumivaleSettings::IsWindowPlacementMemoryRunning());
  // A ticker still registered here would call into objects that are gone.
  EXPECT_EQ(FTSTicker::GetCoreTicker().NumTickers(), 0u);
}

}  // namespace
