// The road from a chosen model or demo to the model standing in the scene with the overlay over
// it, and back out. Every opening raises the open generation; answers, progress and scene events
// that carry an older one change nothing. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include <algorithm>
#include <cmath>

#include "Loop/PlatformTime.h"
#include "Platform/LumivalePlatform.h"
#include "Render/SceneViewport.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/LumivaleBuilding.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleSurroundings.h"
#include "Screens/LumivaleKeysPanel.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Core/EngineSettings.h"
#include "Shell/LumivaleStrings.h"
#include "Shell/LumivaleUnits.h"
#include "Text/NumberFormat.h"
#include "Toolkit/LumivaleLayers.h"
#include "Toolkit/LumivaleStyle.h"
#include "Viewing/LumivaleCapture.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleRest.h"
#include "Viewing/LumivaleSettings.h"
#include "Slate/SlateApplication.h"
#include "World/World.h"

namespace {
// How often the loading card asks the scene how far the placing has come.
constexpr double PlacingTickSeconds = 0.1;
constexpr double LightPreparingSeconds = 0.5;
constexpr double BytesPerMebibyte = 1048576.0;
// A software rasteriser sends a large model over a few dozen frames of a quarter second each;
// a card still up after this much has met something that never settles (a picture changing
// every frame) and goes, the model being placed.
constexpr double UploadWaitSeconds = 30.0;
}  // namespace

// Only the id and a weak client go into the start function. If the client is gone when it runs, it
// returns no request.
void ALumivaleGameMode::OpenModel(const FLumivaleModelEntry& Entry) {
  if (!GetPlatformClient()) return;
  const int64_t Id = Entry.Id;
  TWeakObjectPtr<ULumivalePlatform> Client(GetPlatformClient());
  BeginOpening(Entry.Name, std::nullopt, [Client, Id](FLumivaleOpenCompletion OnComplete, FLumivaleOpenProgress OnProgress) {
    ULumivalePlatform* Live = Client.Get();
    return Live ? Live->ExportScene(Id, std::move(OnComplete), std::move(OnProgress)) : nullptr;
  });
}

void ALumivaleGameMode::OpenDemo(const FDemo& Demo) {
  if (!GetPlatformClient()) return;
  TWeakObjectPtr<ULumivalePlatform> Client(GetPlatformClient());
  const std::string PluginId = Demo.PluginId;
  // The shared pointer is held by the start function, so the raw pointer it passes on stays valid
  // during the call.
  const std::shared_ptr<const FJsonValue> Presentation = Demo.Presentation;
  BeginOpening(LocalWord(Demo), Demo, [Client, PluginId, Presentation](FLumivaleOpenCompletion OnComplete, FLumivaleOpenProgress OnProgress) {
    ULumivalePlatform* Live = Client.Get();
    return Live ? Live->ExportConfigurator(PluginId, Presentation.get(), std::move(OnComplete), std::move(OnProgress)) : nullptr;
  });
}

void ALumivaleGameMode::BeginOpening(const std::string& Title, const std::optional<FDemo>& Demo, const FLumivaleOpenStart& Start) {
  // Once an update is required the platform client answers nothing, so nothing is opened.
  if (!Scene.IsValid() || IsUpdateRequired()) return;
  // This must come before bOpening is set: StopOpeningRequests reads the flag to tell whether an
  // earlier opening is still being parsed or placed, and would otherwise take the shown model for
  // one.
  StopOpeningRequests();
  if (IsRecording()) ToggleVideoRecording();
  const int32_t Generation = ++OpenGeneration;
  ShownModel.BeginOpening(Generation);
  // Remembered so that CancelOpening can put it back when the earlier model stays on view.
  bLinkModelOpenBefore = bLinkModelOpen;
  bOpening = true;
  ShowLoadingScreen(Title);
  const ULumivalePlatform* Client = GetPlatformClient();

  // The entry travels with the completion and becomes the shown one only when its model is placed.
  // The server is noted now, so a change of server during the download does not alter where the
  // model came from.
  FLumivaleShownModel::FEntry Entry;
  Entry.Title = Title;
  Entry.Demo = Demo;
  Entry.Server = Client ? Client->ServerBase : std::string();
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  FLumivaleOpenProgress OnProgress = [Weak, Generation](uint64_t Received, uint64_t Total) {
    if (auto* Mode = Weak.Get()) Mode->OnOpenProgress(Generation, Received, Total);
  };
  FLumivaleOpenCompletion OnComplete = [Weak, Generation, Entry](FLumivaleResponse& Response) {
    if (auto* Mode = Weak.Get()) Mode->OnOpenDownloaded(Generation, Entry, Response);
  };
  OpenRequest = Start(std::move(OnComplete), std::move(OnProgress));
  // While the export is on its way: the file is read in a few milliseconds once here, and its
  // placing would otherwise wait behind these paints.
  RunNextTick([Title](ALumivaleGameMode& Mode) { Mode.PaintOverlayUnseen(Title); });
}

// Always one decimal, so the width changes little while the number runs: 1572864 bytes give 1.5.
std::string ALumivaleGameMode::FormatMebibytes(uint64_t Bytes) {
  FNumberFormattingOptions Options;
  Options.MinimumFractionalDigits = 1;
  Options.MaximumFractionalDigits = 1;
  Options.bUseGrouping = true;
  return FormatNumber(static_cast<double>(Bytes) / BytesPerMebibyte, Options);
}

// A total of 0 means the size is not known; the card then names only the bytes received and no
// fraction.
void ALumivaleGameMode::OnOpenProgress(int32_t Generation, uint64_t Received, uint64_t Total) {
  if (Generation != OpenGeneration || !LoadingScreen || Received == 0) return;
  // Room for drawing the model is made while its file comes in, once its size is known (the
  // interface's first paints of the opening, which take fresh memory too, are done by then).
  if (FSceneViewport* Viewport = FSceneViewport::Get(); Viewport && Total > 0) Viewport->GetRenderer().PrepareWorkingMemory(Total);
  FLumivaleProgress Progress;
  std::string Status;
  if (Total > 0) {
    // Clamped because more bytes may arrive than were announced. 524288 of 2097152 bytes give
    // 0.25.
    Progress.Fraction = static_cast<float>(std::clamp(static_cast<double>(Received) / static_cast<double>(Total), 0.0, 1.0));
    Progress.IsKnown = true;
    Status = FormatLocalText("loadingDownloading", {{"received", FormatMebibytes(Received)}, {"total", FormatMebibytes(Total)}});
  } else {
    Status = FormatLocalText("loadingDownloadingUnknown", {{"received", FormatMebibytes(Received)}});
  }
  LoadingScreen->SetStatus(Status, Progress);
}

void ALumivaleGameMode::OnOpenDownloaded(int32_t Generation, const FLumivaleShownModel::FEntry& Entry, FLumivaleResponse& Response) {
  if (Generation != OpenGeneration) return;
  OpenRequest.reset();
  if (!Response.Ok) {
    // Not forced: nothing has touched the scene yet, so a model still on view stays there with a
    // notice over it.
    CloseWithMessage(LocalText("openFailed"), false);
    return;
  }
  // Staged before loading starts, because OnScenePlaced commits the entry under this same
  // generation.
  ShownModel.StagePending(Generation, Entry);
  if (LoadingScreen) LoadingScreen->SetStatus(LocalText("loadingReading"), FLumivaleProgress{});
  if (ALumivaleScene* Live = Scene.Get()) Live->LoadSceneBytes(Entry.Title, std::move(Response.Body), Generation);
}

void ALumivaleGameMode::PaintOverlayUnseen(const std::string& Title) {
  // Done once in the life of the game mode. It runs a tick after the opening began, which may have
  // been cancelled by then.
  if (bOverlayPaintedUnseen || !bOpening || !FSlateApplication::IsInitialized()) return;
  bOverlayPaintedUnseen = true;
  FSlateApplication& Slate = FSlateApplication::Get();
  // A size of every digit, in the form the real line takes.
  const std::string SizeText = ModelSizeText(FVector(123.4, 567.8, 90.9), FSceneDescription());
  // With every button the bar shows over a placed model.
  bPaintingOverlayUnseen = true;
  Slate.PaintUnseen(SNew(SLumivaleOverlay).ModelName(Title).SizeText(SizeText).Host(this));
  bPaintingOverlayUnseen = false;
  // The keys help in a frame of its own (each is a few milliseconds); then, a little a frame, the
  // icons of what those paints did not show (buttons the placed model decides on).
  if (FLumivaleSettings::GetKeysHelpSeen()) {
    RunNextTick([](ALumivaleGameMode& Mode) { Mode.PrepareIconsWhileOpening(); });
    return;
  }
  RunNextTick([](ALumivaleGameMode& Mode) {
    if (!Mode.bOpening || !FSlateApplication::IsInitialized()) return;
    FLumivaleLayers::PaintPanelUnseen(SNew(SLumivaleKeysPanel), true);
    Mode.RunNextTick([](ALumivaleGameMode& Next) { Next.PrepareIconsWhileOpening(); });
  });
}

// Works a little per frame and queues itself again until PrepareIcons returns true or the opening
// is over.
void ALumivaleGameMode::PrepareIconsWhileOpening() {
  if (!bOpening || FLumivaleStyle::PrepareIcons(0.002)) return;
  RunNextTick([](ALumivaleGameMode& Mode) { Mode.PrepareIconsWhileOpening(); });
}

void ALumivaleGameMode::ShowLoadingScreen(const std::string& Title) {
  CloseLoadingScreen();
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // One cancel action serves both the card's button and its dismissal through the layer stack.
  const auto Cancel = [Weak] {
    if (auto* Mode = Weak.Get()) Mode->CancelOpening();
  };
  LoadingScreen = SNew(SLumivaleLoading).Title(Title).OnCancel(Cancel);
  if (Layers) Layers->PushCard(LoadingScreen, Cancel, LoadingScreen->GetCancelButton(), 1);
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().SetTimer(LoadingTimer, this, [Weak] {
      if (auto* Mode = Weak.Get()) Mode->TickPlacingProgress();
    }, PlacingTickSeconds, true, PlacingTickSeconds);
  }
  FLumivaleRest::SetBusy(ELumivaleBusy::Loading, true);
}

void ALumivaleGameMode::TickPlacingProgress() {
  int32_t Done = 0, Total = 0;
  const ALumivaleScene* Live = Scene.Get();
  // Until placing begins there is no progress to read, and the downloading or reading status stays
  // on the card.
  if (!LoadingScreen || !Live || !Live->GetPlacingProgress(Done, Total) || Total <= 0) return;
  const float Fraction = std::clamp(static_cast<float>(Done) / static_cast<float>(Total), 0.0f, 1.0f);
  // Rounded down, so 100 is not shown early: 199 of 200 parts read as 99.
  const int Percent = static_cast<int>(std::floor(Fraction * 100.0f));
  LoadingScreen->SetStatus(FormatLocalText("loadingPlacing", {{"percent", std::to_string(Percent)}}), FLumivaleProgress{Fraction, true});
}

void ALumivaleGameMode::CancelOpening() {
  // The model is placed and shown already: cancelling only stops waiting for its last uploads.
  if (bLoadingAwaitsUploads) {
    CloseLoadingScreen();
    return;
  }
  // The requests are stopped while bOpening is still set, since the clean-up of a half placed
  // model depends on it. Only then is the generation raised, which makes late answers void.
  StopOpeningRequests();
  ShownModel.AbandonOpening(OpenGeneration);
  ++OpenGeneration;
  bLinkModelOpen = bLinkModelOpenBefore;
  // Stopping the requests ended the follow check and the stream as well, so a model that stays is
  // checked again soon.
  FollowPolicy.Due = true;
  bOpening = false;
  CloseLoadingScreen();
  // Placing had already removed the earlier model, so there is nothing to return to.
  if (bOldModelDropped) {
    CloseModel();
    return;
  }
  if (bSignedIn && SignInScreen && Layers && Layers->IsBase(SignInScreen)) ShowModels();
}

void ALumivaleGameMode::StopOpeningRequests() {
  for (std::shared_ptr<FLumivaleRequestHandle>* Request : {&OpenRequest, &FollowCheckRequest}) {
    if (!*Request) continue;
    (*Request)->Cancel();
    Request->reset();
  }
  ALumivaleScene* Live = Scene.Get();
  if (Live) Live->DropArriving();
  if (bOpening && Live) {
    int32_t Done = 0, Total = 0;
    // Progress to report means the new model has begun to take the old one's place. Both are then
    // unusable: the scene is cleared and the flag tells the callers that no earlier model remains.
    if (Live->GetPlacingProgress(Done, Total)) {
      Live->ClearScene();
      bOldModelDropped = true;
    } else {
      // A parse still running is dropped when it finishes; the shown model stays.
      ++Live->LoadGeneration;
    }
  }
  PendingFileVersion.clear();
  CloseEventStream();
}

// Ends an opening with a message and chooses what is seen next. An earlier model still standing
// keeps its overlay; otherwise a signed-in person gets the model list, and a signed-out one whose
// overlay was up gets the sign-in screen.
void ALumivaleGameMode::CloseWithMessage(const std::string& Message, bool bForced) {
  StopShotsTour();
  // Read before the flag is cleared in the next line, because the choices below depend on it.
  const bool bDropped = bForced || bOldModelDropped;
  bOldModelDropped = false;
  CloseLoadingScreen();
  ShownModel.AbandonOpening(OpenGeneration);
  FollowPolicy.Due = true;
  bOpening = false;
  bLinkModelOpen = false;
  const bool bOverlayIsBase = IsOverlayShown();
  if (bOverlayIsBase && !bDropped) {
    Layers->ShowNotice(Message, false);
    return;
  }
  if (bSignedIn && (bDropped || !ModelsScreen || !Layers || !Layers->IsBase(ModelsScreen))) {
    Overlay.reset();
    // The list is filled by a later answer, so the message waits for OnModelsListed to show it.
    PendingNotice = Message;
    ShowModels();
    return;
  }
  if (bDropped && bOverlayIsBase) {
    Overlay.reset();
    ShowSignIn();
  }
  if (Layers) Layers->ShowNotice(Message, false);
  if (bBusy) PendingNotice = Message;
}

void ALumivaleGameMode::OnScenePlaced(bool bOk, int32_t Generation) {
  if (Generation != OpenGeneration) return;
  if (!bOk) {
    CloseLoadingScreen();
    // Forced, so that the overlay of the earlier model is not left standing over a scene that
    // failed.
    if (bOpening) CloseWithMessage(LocalText("openFailed"), true);
    return;
  }
  // From here the card may outlast this method: the model is set up beneath it while its uploads
  // are drawn.
  CloseLoadingScreenWhenDrawnWhole();
  bOldModelDropped = false;
  // The staged entry becomes the shown one. What stopped the following of the earlier model does
  // not apply to it, so both flags are cleared.
  if (ShownModel.CommitPending(Generation)) {
    bModelFollowStopped = false;
    bLinkEnded = false;
  }
  ALumivaleScene* Live = Scene.Get();
  FVector Centre, Extent;
  // A file can load well and still hold nothing with bounds; such an opening is given up.
  if (bOpening && Live && !Live->PlacedBounds(Centre, Extent)) {
    CloseWithMessage(LocalText("modelEmpty"), true);
    return;
  }
  // A new placing starts from the model's own surroundings: the panel's choices are reset.
  LookOverride.reset();
  GroundOverride.reset();
  PadOverride.reset();
  PlantsFactor = ReachFactor = 1.0f;
  RoomChoice.reset();
  BuildingChoice.reset();
  ModelCentre = FVector::Zero();
  ModelRadius = 0;
  // Fills Centre and Extent, which the person and the overlay's size line use below.
  FitViewToModel(Centre, Extent);
  if (ALumivalePerson* Person = GetPerson(this)) {
    BindPersonEvents(Person);
    RegisterKeyActions();
    Person->SetScene(Centre, RadiusWithBuilding(static_cast<float>(Extent.Size())), FallbackFloor());
  }
  ApplySceneSun();
  ApplyPersonBounds();
  ApplyNeighbourBuilding();
  const ALumivaleBuilding* Neighbour = Building.Get();
  // Asked only after ApplyNeighbourBuilding, which may have just started the loading.
  bAwaitingBuilding = Neighbour && Neighbour->IsLoading();
  if (bAwaitingBuilding && Layers) Layers->ShowNotice(LocalText("surroundingsBuildingLoading"), false);
  // A placing outside an opening keeps the overlay and its state; only an opening builds them
  // anew.
  if (bOpening) {
    bOpening = false;
    bControlsHidden = false;
    bDetailsShown = false;
    Overlay = SNew(SLumivaleOverlay)
                  .ModelName(ShownModel.Shown.Title)
                  .SizeText(Live ? ModelSizeText(Extent, Live->Description) : std::string())
                  .Host(this);
    TWeakObjectPtr<ALumivaleGameMode> Weak(this);
    Layers->SetBaseScreen(Overlay, Overlay, true, [Weak] {
      if (auto* Mode = Weak.Get()) Mode->ShowMenuFromModels();
    });
    TickLightPreparing();
    // The keys help opens by itself once per installation, over the first model ever placed.
    if (!FLumivaleSettings::GetKeysHelpSeen()) {
      // Marked as seen before the panel opens, so a later placing does not open it again.
      FLumivaleSettings::SetKeysHelpSeen();
      ToggleKeysPanel();
    }
  }
  StopShotsTour();
  PlacePersonAtStart();
  // Must follow PlacePersonAtStart, as it records where that put the person.
  if (const ALumivalePerson* Person = GetPerson(this)) StartPlanPosition = FVector2D(Person->GetActorLocation().X, Person->GetActorLocation().Y);
  else StartPlanPosition.reset();
  PlacedSunDirection = CurrentSunDirection();
  PlaceSurroundings();
  ApplyPictureLogo();
  RefreshShotsPanel();
  // OnSceneReplaced compares against this text to tell whether a newer version brings another sun.
  PlacedSunText = Live ? Live->Description.SunSkyText : std::string();
  LastFollowCheck = FollowNow();
  FollowPolicy.Reset();
  PendingFileVersion.clear();
}

// Keeps the card up while parts of the model still wait for upload. If no viewport draws this
// world, no frame would ever settle it, so the card closes at once.
void ALumivaleGameMode::CloseLoadingScreenWhenDrawnWhole() {
  const FSceneViewport* Viewport = FSceneViewport::Get();
  if (!LoadingScreen || !Viewport || Viewport->GetWorld() != GetWorld()) {
    CloseLoadingScreen();
    return;
  }
  // From now on a cancel only closes the card and no longer undoes the opening.
  bLoadingAwaitsUploads = true;
  AwaitWholeModelFrame(Viewport->GetLastWorldFrame().Number, FPlatformTime::Seconds());
}

void ALumivaleGameMode::AwaitWholeModelFrame(uint64_t SeenFrame, double Since) {
  RunNextTick([SeenFrame, Since, Card = std::weak_ptr<SLumivaleLoading>(LoadingScreen)](ALumivaleGameMode& Mode) {
    if (!Mode.bLoadingAwaitsUploads || Card.lock() != Mode.LoadingScreen) return;  // closed, or another card since
    const FSceneViewport* Viewport = FSceneViewport::Get();
    const FSceneViewport::FWorldFrame* Last = Viewport && Viewport->GetWorld() == Mode.GetWorld() ? &Viewport->GetLastWorldFrame() : nullptr;
    // No frame drew the world since the last look: nothing shows it, so nothing is waited for.
    const bool bUndrawn = !Last || Last->Number == SeenFrame;
    // Say frame 120 was seen last: frame 121 with 4 uploads waiting leads to another look, and
    // frame 122 with none closes the card. Since is handed on unchanged, so the limit counts from
    // the first look.
    if (bUndrawn || Last->WaitingForUpload == 0 || FPlatformTime::Seconds() - Since > UploadWaitSeconds) {
      Mode.CloseLoadingScreen();
      return;
    }
    Mode.AwaitWholeModelFrame(Last->Number, Since);
  });
}

// Serves first placings and replacements alike, so it never moves the person. Without bounds it
// returns false and leaves the clipping plane, centre and radius as they were.
bool ALumivaleGameMode::FitViewToModel(FVector& Centre, FVector& Extent) {
  const ALumivaleScene* Live = Scene.Get();
  if (!Live) return false;
  ALumivaleSurroundings* Outdoors = Surroundings.Get();
  if (Outdoors) {
    const FPlanRect NeighbourPlot = BuildingPlot();
    // A neighbour building's plot, when valid, goes before the model's own terrain.
    Outdoors->SetPlotRect(NeighbourPlot.bValid ? NeighbourPlot : Live->TerrainRect());
    Outdoors->SetSlabRect(Live->GroundSlabRect());
  }
  if (!Live->PlacedBounds(Centre, Extent)) return false;
  // Extent holds half sizes, so this is the radius of a sphere around the whole box: (300, 400, 0)
  // gives 500.
  const float Radius = static_cast<float>(Extent.Size());
  if (Outdoors)
    Outdoors->PlaceGround({Centre.X, Centre.Y}, RadiusWithBuilding(Radius),
                          static_cast<float>(FLumivaleSettings::GetWalkSettings().EyeHeightMm * 0.1));
  ApplyGround(Centre, Extent);
  // One hundredth of the radius, but never under 0.0001 nor over NearClipCap. A radius of 500
  // gives 5 if the cap allows it.
  GNearClippingPlane = std::min(std::max(Radius * 0.01f, 0.0001f), NearClipCap);
  ModelCentre = Centre;
  ModelRadius = Radius;
  return true;
}


std::string ALumivaleGameMode::ModelSizeText(const FVector& Extent, const FSceneDescription& Description) {
  const auto Length = [&](double HalfCm) {
    // Doubles the half size and turns centimetres into millimetres: 123.4 becomes 2468.
    return FLumivaleUnits::Get().FormatLength(static_cast<double>(static_cast<float>(2.0 * HalfCm) * 10.0f), Description.DisplayUnit);
  };
  return FormatLocalText("size", {{"length", Length(Extent.X)},
                                  {"width", Length(Extent.Y)},
                                  {"height", Length(Extent.Z)},
                                  {"unit", DisplayUnitOrDefault(Description.DisplayUnit)}});
}

// Runs again every half second while the light is pending. The last run finds it done, takes the
// sign off the overlay and sets no further timer.
void ALumivaleGameMode::TickLightPreparing() {
  const bool bPending = IsBounceLightPending();
  if (Overlay) Overlay->SetLightPreparing(bPending);
  if (bPending && GetWorld()) {
    TWeakObjectPtr<ALumivaleGameMode> Weak(this);
    GetWorld()->GetTimerManager().SetTimer(LightPreparingTimer, this, [Weak] {
      if (auto* Mode = Weak.Get()) Mode->TickLightPreparing();
    }, LightPreparingSeconds, false);
  }
}

void ALumivaleGameMode::TearDownModel() {
  StopShotsTour();
  if (IsRecording()) ToggleVideoRecording();
  ShownModel.Reset();
  bLinkModelOpen = false;
  Overlay.reset();
  // Called while bOpening still holds its value, for the same reason as in CancelOpening.
  StopOpeningRequests();
  ++OpenGeneration;
  bOpening = false;
  ClearSceneActors();
  // Cleared last, because StopOpeningRequests above may have set it.
  bOldModelDropped = false;
}

// An existing model list is put back as it was, without asking the server again; otherwise the
// sign-in state decides which screen is built.
void ALumivaleGameMode::CloseModel() {
  TearDownModel();
  if (ModelsScreen && Layers) {
    Layers->SetBaseScreen(ModelsScreen, ModelsScreen, false, nullptr);
    ShowUpdateNotice();
    // An empty text removes a message left from before the model was opened.
    ModelsScreen->SetMessage(std::string(), false);
    return;
  }
  if (IsSignedIn()) {
    ShowModels();
  } else {
    ShowSignIn();
  }
}

void ALumivaleGameMode::ClearSceneActors() {
  if (ALumivaleScene* Live = Scene.Get()) Live->ClearScene();
  if (ALumivaleSurroundings* Outdoors = Surroundings.Get()) Outdoors->ClearSurroundings();
  if (ALumivaleBuilding* Neighbour = Building.Get()) Neighbour->ClearBuilding();
  // A cleared building is no longer waited for.
  bAwaitingBuilding = false;
}
