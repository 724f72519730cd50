#pragma once
// The program's spine: one game mode for the application's world, living as long as it. It owns
// the state of every flow; this file holds the class itself, its start and its end. Everything
// runs on the game thread; every timer and ticker it starts holds it weakly.
//
// Here: the fields, the start (strings, flows, the upscaler's choice and the graphics check,
// journal, the quality pick, window-placement memory, the walking-speed governor, the live-follow
// clock, the links of the command line and the link timer), the pawn's spawn, and the end of
// play. What the start and end do for the flows is in
// Flows/LumivaleFlowsLifeCycle.cpp.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Delegate.h"
#include "Core/Math.h"
#include "Flows/LumivaleCaptureRecord.h"
#include "Flows/LumivaleFollowPolicy.h"
#include "Flows/LumivaleShownModel.h"
#include "Scene/LumivaleShot.h"
#include "Viewing/LumivalePersonLens.h"
#include "Flows/LumivaleWalkingSpeed.h"
#include "Platform/LumivaleAppStatus.h"
#include "Platform/LumivaleSignInVariant.h"
#include "Platform/LumivaleUpdater.h"
#include "Screens/LumivaleUpdateView.h"
#include "Loop/Ticker.h"
#include "Loop/TimerManager.h"
#include "Scene/LumivalePlanRect.h"
#include "Scene/LumivaleSunSky.h"
#include "Scene/LumivaleSurroundingsCatalogue.h"
#include "Shell/LumivaleScreenHost.h"
#include "Viewing/LumivaleRest.h"
#include "World/GameModeBase.h"

class ALumivaleBuilding;
class ALumivalePerson;
class ALumivaleRoom;
class ALumivaleScene;
class ALumivaleSurroundings;
class FLumivaleBackgroundVideo;
class FLumivaleCapture;
class FLumivaleLayers;
class SLumivaleCaptureCard;
class SLumivaleShotsPanel;
class APostProcessVolume;
class ASceneCapture2D;
class UTextureRenderTarget2D;
struct FPlayerCameraManager;
struct FSlateTexture;
class UTexture2D;
struct FLumivalePictureLogo;
class SLumivaleKeysPanel;
class SLumivaleLoading;
class SLumivaleMenu;
class SLumivaleModels;
class SLumivaleOverlay;
class SLumivaleSettings;
class SLumivaleSignIn;
class SLumivaleSunPanel;
class SLumivaleSurroundingsPanel;
class SLumivaleCannotShow;
class SLumivaleReportCard;
class SLumivaleUpdateNotice;
class SLumivaleUpdateRequired;
class SWidget;
class ULumivalePlatform;
struct FDemo;
struct FLumivaleModelEntry;
struct FSlateBrush;
struct FLumivaleRequestHandle;
struct FLumivaleResponse;
struct FSceneDescription;
enum class ELumivaleWindowState : uint8_t;

// The pawn of the world's first player controller when it is the person; null otherwise.
ALumivalePerson* GetPerson(const UObject* WorldContext);

class ALumivaleGameMode : public AGameModeBase, public ILumivaleScreenHost {
 public:
  ALumivaleGameMode();
  ~ALumivaleGameMode() override;

  void BeginPlay() override;
  void EndPlay(EEndPlayReason Reason) override;
  APawn* SpawnDefaultPawnFor(AController* NewPlayer, AActor* StartSpot) override;

  // Where the pawn stands at play start whatever the level holds, in centimetres.
  static constexpr double PawnStartX = -800.0, PawnStartY = 0.0, PawnStartZ = 90.0;
  static constexpr double LinksPollSeconds = 0.25;

  static constexpr double LiveFollowTickSeconds = 1.0;

  // The flows and the screen host (their bodies live in Flows/), declared in the class body.
#include "Flows/LumivaleGameModeFlows.inl"

  // The game mode's state: what the flows, the screens and the person keep between frames.
  FDelegateHandle ActivationHandle;
  FDelegateHandle WindowStateHandle;
  bool bAwaitingBuilding = false;
  bool bOpening = false;
  bool bOldModelDropped = false;
  FLumivaleShownModel ShownModel;
  bool bModelShown = false;
  int32_t OpenGeneration = 0;
  std::string PendingFileVersion;
  bool bModelFollowStopped = false;
  bool bLinkEnded = false;
  FLumivaleFollowPolicy FollowPolicy;
  std::shared_ptr<FLumivaleRequestHandle> FollowCheckRequest;
  double LastFollowCheck = 0;
  std::shared_ptr<FLumivaleRequestHandle> StreamRequest;
  std::string StreamKey;
  bool bStreamConnected = false;
  double LastStreamEnd = -1000.0;
  bool bFollowLive = true;
  std::string PlacedSunText;
  std::optional<FVector2D> StartPlanPosition;
  FVector PlacedSunDirection = FVector::Zero();
  std::optional<std::string> LookOverride, GroundOverride, PadOverride;
  float PlantsFactor = 1.0f, ReachFactor = 1.0f;
  std::optional<bool> RoomChoice, BuildingChoice;
  bool bDetailsShown = false;
  FTimerHandle SurroundingsApplyTimer;
  FTimerHandle LiveFollowTimer;
  std::string PendingNotice;
  bool bSignedIn = false;
  bool bBusy = false;
  FTimerHandle LinksTimer;
  bool bSilentRestorePending = true;
  bool bPersonEventsBound = false;
  std::string PictureLogoAddress;
  int64_t SunDate = 0;  // date-time ticks
  double SunHour = 12.0;
  bool bUpdateNoticeDismissed = false;
  FTimerHandle UpdateCheckTimer;
  FVector SoftBackgroundTarget = FVector::Zero();
  float SoftBackgroundDistance = 0;
  FTSTickerHandle ShotThumbnailTicker;
  int32_t TourIndex = -1;
  bool bTourRecords = false, bTourJumped = false;
  bool bTourStepFlags[3] = {false, false, false};
  FTimerHandle TourTimer;
  FTSTickerHandle WalkingSpeedTicker;
  FDelegateHandle ReportScreenshotHandle;
  std::vector<uint8_t> ReportScreenshot;  // PNG bytes
  std::string ReportTitle;
  FTimerHandle ReportTimer;
  bool bUncleanLastRun = false;
  // The renderer's feature level can show models (noted at play start).
  bool bGraphicsCapable = true;
  bool bKeyActionsRegistered = false;
  bool bControlsHidden = false;
  float NearClipCap = 0;
  FTimerHandle LoadingTimer;
  FTimerHandle LightPreparingTimer;
  bool bWasShownBeforeOpening = false;
  int32_t LiveUpdateCount = 0;
  double LastLiveUpdateTime = 0;
};
