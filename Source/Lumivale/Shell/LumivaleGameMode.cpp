/*
 * Starts and ends the application's play. BeginPlay settles the language, brings up the flows,
 * checks the graphics and the last run, starts the link timer and finally shows the sign-in; the
 * order matters because later steps use what earlier ones set. EndPlay detaches this object from
 * the tickers, delegates and platform client that outlive it, then ends the flows.
 */
#include "Shell/LumivaleGameMode.h"

#include "Core/Class.h"
#include "Core/EngineSettings.h"
#include "Loop/EngineLoop.h"
#include "Platform/CommandLine.h"
#include "Render/FeatureLevel.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleLinks.h"
#include "Shell/LumivalePlatformClient.h"
#include "Shell/LumivaleStrings.h"
#include "Text/NumberFormat.h"
#include "Toolkit/LumivaleBackgroundVideo.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivaleCapture.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleRest.h"
#include "Viewing/LumivaleSettings.h"
#include "Viewing/LumivaleUpscaler.h"
#include "Viewing/LumivaleWindowMemory.h"
#include "Window/GameWindow.h"
#include "World/Pawn.h"
#include "World/World.h"


namespace {
const FClassRegistrar<ALumivaleGameMode, AGameModeBase> Registrar("LumivaleGameMode", "/Script/Lumivale");
}  // namespace

ALumivaleGameMode::ALumivaleGameMode() { DefaultPawnClass = StaticClass<ALumivalePerson>(); }

// Releases memory only: bindings and timers were taken down by EndPlay.
ALumivaleGameMode::~ALumivaleGameMode() = default;

void ALumivaleGameMode::BeginPlay() {
  AGameModeBase::BeginPlay();
  NearClipCap = GNearClippingPlane;

  FLumivaleStrings& Strings = FLumivaleStrings::Get();
  // Comes before the flows and cards because widgets fetch many of their texts while being built
  // and would keep the earlier language. The culture then takes the language Strings settled on,
  // not the system's.
  Strings.SetLanguage(Strings.SystemLanguage());
  FCulture::SetCurrentLanguage(Strings.GetLanguage());

  BeginFlows();

  FLumivaleUpscaler::Choose();
  bGraphicsCapable = FLumivaleSettings::IsGraphicsCapable(false, static_cast<int32_t>(GetMaxSupportedFeatureLevel()));
  bUncleanLastRun = JournalStart(ULumivaleGameInstance::GetVersion());
  FLumivaleSettings::PickQualityAutomatically();
  FLumivaleSettings::MigrateRenderScaleRule();
  if (bUncleanLastRun) OfferReportAfterUncleanEnd();
  // Does not end the start: the steps below, the sign-in included, still run.
  if (!bGraphicsCapable) ShowCannotShow();
  FLumivaleSettings::StartWindowPlacementMemory();
  StartWalkingSpeedGovernor();

  for (const std::string& Link : FindLinkOptions(FCommandLine::Get())) PushPendingLink(Link);
  if (UWorld* World = GetWorld()) {
    // Weak, so that a tick after the game mode is gone does nothing.
    TWeakObjectPtr<ALumivaleGameMode> Weak(this);
    World->GetTimerManager().SetTimer(LinksTimer, this, [Weak] {
      if (auto* Self = Weak.Get()) Self->PollIncomingLinks();
    }, LinksPollSeconds, true);
  }
  ShowSignIn();
}

APawn* ALumivaleGameMode::SpawnDefaultPawnFor(AController* NewPlayer, AActor* /*StartSpot*/) {
  // Zero rotation faces along +X, so from X = -800 the pawn looks towards the level's origin, 8 m
  // ahead.
  const FTransform Start(FRotator::Zero(), FVector(PawnStartX, PawnStartY, PawnStartZ), FVector::One());
  return SpawnDefaultPawnAtTransform(NewPlayer, Start);
}

void ALumivaleGameMode::EndPlay(EEndPlayReason Reason) {
  JournalEnd();
  FLumivaleSettings::CancelQualityPick();
  FTSTicker& Ticker = FTSTicker::GetCoreTicker();
  // The core ticker is shared and outlives this object, so its entries have to be taken out by
  // hand. HasTicker covers a handle that was never started or has already ended.
  if (Ticker.HasTicker(WalkingSpeedTicker)) Ticker.RemoveTicker(WalkingSpeedTicker);
  WalkingSpeedTicker.Reset();
  if (Ticker.HasTicker(ShotThumbnailTicker)) Ticker.RemoveTicker(ShotThumbnailTicker);
  ShotThumbnailTicker.Reset();
  if (WindowStateHandle.IsValid()) FLumivaleRest::OnWindowStateChanged().Remove(WindowStateHandle);
  WindowStateHandle.Reset();
  if (FEngineLoop* Loop = FEngineLoop::Get(); Loop && ActivationHandle.IsValid()) Loop->OnApplicationActivated.Remove(ActivationHandle);
  ActivationHandle.Reset();
#if LUMIVALE_HAS_PLATFORM_CLIENT
  // The client belongs to the game instance and outlives the game mode, so its callback must not
  // go on pointing here.
  if (ULumivaleGameInstance* Instance = GetLumivaleGameInstance(this))
    if (ULumivalePlatform* Client = Instance->GetPlatformClient()) Client->OnSignedOut = nullptr;
#endif
  EndFlows();
  AGameModeBase::EndPlay(Reason);
}
