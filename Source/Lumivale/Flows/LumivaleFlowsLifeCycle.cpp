// What the flows add to the game mode's start and end: the layer stack, the capture, the
// platform client's two events, the update check and its timer, the scene actor and its
// completion, and on the way out the report's screenshot binding, the requests, a running
// recording and the scene's background work. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include "Flows/LumivalePictureDecoding.h"
#include "Character/PlayerControlComponent.h"
#include "Loop/EngineLoop.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/PlatformTime.h"
#include "Platform/LumivalePlatform.h"
#include "Platform/LumivaleUpdateChecks.h"
#include "Render/SceneViewport.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleSceneTasks.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Shell/LumivaleGameInstance.h"
#include "Toolkit/LumivaleBackgroundVideo.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivaleCapture.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleRest.h"
#include "Viewing/LumivaleSettings.h"
#include "World/Controller.h"
#include "World/World.h"

namespace {
// How long the end of play waits for a recording to finish its file, and how often it looks.
constexpr double RecordingWaitSeconds = 3.0;
constexpr double RecordingPollSeconds = 0.005;
constexpr double SceneTasksWaitSeconds = 3.0;
constexpr double UpdateCheckSeconds = 21600.0;
}  // namespace

void ALumivaleGameMode::BeginFlows() {
  Layers = std::make_unique<FLumivaleLayers>(TWeakObjectPtr<UWorld>(GetWorld()));
  Capture = std::make_unique<FLumivaleCapture>();

  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  WindowStateHandle = FLumivaleRest::OnWindowStateChanged().Add([Weak](ELumivaleWindowState State) {
    if (auto* Mode = Weak.Get()) Mode->OnWindowStateChanged(State);
  });
  if (ULumivalePlatform* Client = GetPlatformClient()) {
    Client->OnSignedOut = [Weak] {
      if (auto* Mode = Weak.Get()) Mode->OnSessionEnded();
    };
    Client->OnUpdateRequired = [Weak](const std::string& DownloadUrl) {
      if (auto* Mode = Weak.Get()) Mode->EnterUpdateRequired(DownloadUrl);
    };
  }
  // The folder of an update now installed goes; the status is asked now and every six hours.
  if (GetLumivaleGameInstance(this)) DeleteFolderIfPresent(UpdatesFolder(), ULumivaleGameInstance::GetVersion());
  CheckForUpdate();
  if (UWorld* World = GetWorld())
    World->GetTimerManager().SetTimer(UpdateCheckTimer, this, [Weak] {
      if (auto* Mode = Weak.Get()) Mode->CheckForUpdate();
    }, UpdateCheckSeconds, true);

  if (UWorld* World = GetWorld()) {
    SpawnSurroundings(*World);
    Room = World->SpawnActor<ALumivaleRoom>();
    SpawnBuilding(*World);
    if (ALumivaleScene* Spawned = World->SpawnActor<ALumivaleScene>()) {
      Scene = Spawned;
      Spawned->OnLoaded.AddWeak(this, [Weak](bool bOk, int32_t Ticket) {
        if (auto* Mode = Weak.Get()) Mode->OnScenePlaced(bOk, Ticket);
      });
      Spawned->OnReplaced.AddWeak(this, [Weak](bool bOk, int32_t Ticket) {
        if (auto* Mode = Weak.Get()) Mode->OnSceneReplaced(bOk, Ticket);
      });
    }
    World->GetTimerManager().SetTimer(LiveFollowTimer, this, [Weak] {
      if (auto* Mode = Weak.Get()) Mode->TickLiveFollow();
    }, LiveFollowTickSeconds, true);
  }
  // The keyboard goes back to the top layer when the window is activated again.
  if (FEngineLoop* Loop = FEngineLoop::Get())
    ActivationHandle = Loop->OnApplicationActivated.AddWeak(this, [Weak](bool bActivated) {
      if (auto* Mode = Weak.Get()) Mode->OnApplicationActivated(bActivated);
    });
  // Keys the person maps (walking, looking) reach the view even while a screen has the focus.
  Layers->FindPlayerInput = [Weak]() -> UEnhancedPlayerInput* {
    auto* Mode = Weak.Get();
    APlayerController* Player = Mode && Mode->GetWorld() ? Mode->GetWorld()->GetFirstPlayerController() : nullptr;
    UPlayerControlComponent* Control = Player ? UPlayerControlComponent::Get(Player) : nullptr;
    return Control ? Control->GetPlayerInput() : nullptr;
  };

  // The person exists already when the player was restarted before play began.
  if (ALumivalePerson* Person = GetPerson(this)) {
    Person->ApplyWalkSettings(FLumivaleSettings::GetWalkSettings());
    BindPersonEvents(Person);
    RegisterKeyActions();
  }
}

void ALumivaleGameMode::OnApplicationActivated(bool bActivated) {
  if (!bActivated || !Layers) return;
  RunNextTick([](ALumivaleGameMode& Mode) {
    if (Mode.Layers) Mode.Layers->ApplyInputMode();
  });
}

void ALumivaleGameMode::EndFlows() {
  if (ReportScreenshotHandle.IsValid())
    if (FSceneViewport* Viewport = FSceneViewport::Get()) Viewport->OnScreenshotCaptured.Remove(ReportScreenshotHandle);
  ReportScreenshotHandle.Reset();
  StopOpeningRequests();
  CancelBounceLight();
  if (Capture && Capture->IsRecording()) {
    // The file is finished on the writer thread; its completion is posted here, so the wait
    // runs the game thread's tasks while it looks.
    auto bFinished = std::make_shared<bool>(false);
    Capture->StopRecording([bFinished](bool, std::shared_ptr<UTexture2D>) { *bFinished = true; });
    const double Start = FPlatformTime::Seconds();
    while (!*bFinished && FPlatformTime::Seconds() - Start < RecordingWaitSeconds) {
      FGameThreadTasks::ProcessUntilIdle();
      if (!*bFinished) FPlatformTime::Sleep(RecordingPollSeconds);
    }
  }
  FLumivaleSceneTasks::WaitForSceneTasks(SceneTasksWaitSeconds);
  if (Layers) Layers->ClearAll();
}

void ALumivaleGameMode::RunNextTick(std::function<void(ALumivaleGameMode&)> Step) {
  UWorld* World = GetWorld();
  if (!World) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  FTimerHandle Handle;
  // The smallest delay the timer manager keeps: it fires at the next frame's timer step.
  World->GetTimerManager().SetTimer(Handle, this, [Weak, Step = std::move(Step)] {
    if (auto* Mode = Weak.Get()) Step(*Mode);
  }, 1e-6, false);
}

void ALumivaleGameMode::CloseLoadingScreen() {
  bLoadingAwaitsUploads = false;
  FLumivaleRest::SetBusy(ELumivaleBusy::Loading, false);
  if (UWorld* World = GetWorld(); World && World->GetTimerManager().IsTimerActive(LoadingTimer)) World->GetTimerManager().ClearTimer(LoadingTimer);
  LoadingTimer.Invalidate();
  if (LoadingScreen && Layers) Layers->RemoveCard(LoadingScreen);
  LoadingScreen.reset();
}

std::shared_ptr<const FSlateBrush> ALumivaleGameMode::CacheDecodedPicture(const std::string& Key, const std::vector<uint8_t>& Bytes) {
  // The game instance keeps the picture and its rounded brush alive under the key.
  ULumivaleGameInstance* Instance = GetLumivaleGameInstance(this);
  return Instance ? Instance->CachePicture(Key, DecodePicture(Bytes)) : nullptr;
}

ALumivaleScene* ALumivaleGameMode::GetScene() const { return Scene.Get(); }
