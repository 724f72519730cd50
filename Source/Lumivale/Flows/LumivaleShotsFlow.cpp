// The shots of the placed model: which list is shown, the shots panel with thumbnails rendered
// by an off-screen scene capture, moving the person to a shot, the shots tour (with its fades
// and jumps where a wall blocks the way, and its recording), and the soft background of
// pictures and recorded tours. Game thread only; timers, tickers and events hold the game mode
// weakly.
#include <cmath>

#include "Character/PlayerControlComponent.h"
#include "Physics/PhysicsScene.h"
#include "Render/SceneCapture.h"
#include "Scene/LumivaleCameraSettings.h"
#include "Scene/LumivaleBuilding.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleShot.h"
#include "Scene/PostProcessVolume.h"
#include "Screens/LumivaleShotsPanel.h"
#include "Shell/LumivaleGameMode.h"
#include "Slate/SlateBrush.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"
#include "World/World.h"

namespace {

// 16:9, and twice the 112 x 63 at which the brushes are drawn.
constexpr int32_t ThumbnailWidth = 224, ThumbnailHeight = 126;
// How often each thumbnail is taken again after its first capture, one capture a tick: six shots
// take 72 ticks.
constexpr int32_t ThumbnailRounds = 12;
constexpr float TourFadeSeconds = 0.35f;
// The longer wait adds the 0.35 s fade-in, so a shot reached by a jump is also seen clearly for
// two seconds.
constexpr double TourWaitSeconds = 2.0, TourWaitAfterJumpSeconds = 2.35;
constexpr float TourOrbitSeconds = 16.0f;
constexpr float SoftBackgroundFstop = 2.8f;
constexpr double SoftBackgroundRefreshSeconds = 1.0 / 30.0;

// 0.8 s plus 0.6 s per model radius of way, at most 3 s.
float ShotTransitionSeconds(float Distance, float Radius) {
  // Without a radius there is nothing to measure the way against, and the division below would
  // fail.
  if (Radius <= 0) return 0.8f;
  // With a radius of 200, a way of 300 takes 0.8 + 0.9 = 1.7 s; a way of 1000 would take 3.8 s and
  // is held to 3.
  return std::clamp(0.8f + 0.6f * Distance / Radius, 0.8f, 3.0f);
}

// The pixels of a render target as a brush's premultiplied BGRA (the capture is opaque).
void CopyIntoTexture(const UTextureRenderTarget2D& Target, FSlateTexture& Texture) {
  // A target without pixels leaves the texture as it was.
  if (Target.Mips.empty()) return;
  Texture.Width = Target.GetSizeX();
  Texture.Height = Target.GetSizeY();
  Texture.Pixels = Target.Mips.front().Pixels;
  for (size_t i = 3; i < Texture.Pixels.size(); i += 4) Texture.Pixels[i] = 255;
  // Later rounds refill the same texture object, so the revision is what tells new pixels from
  // old.
  ++Texture.Revision;
}

FVector EyeOf(const ALumivalePerson& Person) { return Person.GetEyeLocation(); }

}  // namespace

// The first source that has shots wins: the scene's own list, a standing neighbouring building,
// the room, then default views around the model. The scene's own shots are returned untouched, so
// bFor169 matters only for computed views.
std::vector<FLumivaleShot> ALumivaleGameMode::GetShots(bool bFor169) const {
  const ALumivaleScene* Live = Scene.Get();
  if (Live && !Live->Description.Shots.empty()) return Live->Description.Shots;
  const FCameraSettings Lens = Live ? MergeCameraSettings(Live->Description.Camera, {}) : FCameraSettings();
  float Aspect = FLumivaleLens::ViewportAspect();
  float Half = FLumivaleLens::HalfHorizontalFov(Lens, Aspect);
  if (bFor169) {
    // A window wider than 16:9 keeps its vertical angle and loses the sides. At 21:9 a half angle
    // of 50 degrees becomes atan(1.192 x 0.762), about 42 degrees. In a narrower window the half
    // angle stays and only the aspect changes.
    if (Aspect > FLumivaleLens::Aspect169) Half = std::atan(std::tan(Half) * FLumivaleLens::Aspect169 / Aspect);
    Aspect = FLumivaleLens::Aspect169;
  }
  // A standing neighbouring building brings its own views; only the scene's f-stop carries over.
  if (const ALumivaleBuilding* Neighbour = Building.Get(); Neighbour && Neighbour->IsStood()) {
    // A building without views falls through to the room or the default shots.
    std::vector<FLumivaleShot> Views = Neighbour->BuildingViewShots();
    for (FLumivaleShot& View : Views) View.Look = WithoutFieldOfView(Lens);
    if (!Views.empty()) return Views;
  }
  FVector Centre, HalfSize;
  if (const ALumivaleRoom* TheRoom = Room.Get(); TheRoom && TheRoom->HasRoom() && Live && Live->PlacedBounds(Centre, HalfSize)) {
    std::vector<FLumivaleShot> Shots = MakeRoomShots(TheRoom->GetRoomBox(), FBox(Centre - HalfSize, Centre + HalfSize), Half, Aspect);
    // The room's views keep their own angle; only the scene's f-stop carries over.
    for (FLumivaleShot& Shot : Shots) Shot.Look = WithoutFieldOfView(Lens);
    return Shots;
  }
  return MakeDefaultShots(ModelCentre, ModelRadius, Half, Aspect, Lens);
}

bool ALumivaleGameMode::IsShotsPanelOpen() const { return IsPanelShown(ShotsPanel); }

void ALumivaleGameMode::ToggleShotsPanel() {
  CloseMenu();
  if (IsShotsPanelOpen()) {
    CloseShotsPanel();
  } else {
    ShowShotsPanel(-1);
  }
}

// Index is the panel's place among the panels, -1 when it is newly opened. Does nothing unless the
// overlay is shown.
void ALumivaleGameMode::ShowShotsPanel(int32_t Index) {
  if (!Layers || !IsOverlayShown()) return;
  const std::vector<FLumivaleShot> Shots = GetShots(false);
  // Thumbnails are costly, so they are remade only when the shots differ from those last pictured.
  // The count also catches brushes that were cleared by RefreshShotsPanel.
  if (ShotPictureBrushes.size() != Shots.size() || !ShotsEqual(Shots, ThumbnailShots)) MakeShotThumbnails(Shots);
  std::vector<FLumivaleShotTile> Tiles;
  for (size_t i = 0; i < Shots.size(); ++i)
    Tiles.push_back({Shots[i].Name, i < ShotPictureBrushes.size() ? ShotPictureBrushes[i] : nullptr});
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // The playing state is asked for through an attribute, so the panel follows TourIndex without
  // being rebuilt when a tour starts or ends.
  ShotsPanel = SNew(SLumivaleShotsPanel)
                   .Shots(Tiles)
                   .IsPlaying(TAttribute<bool>::Create([Weak] {
                     const auto* Mode = Weak.Get();
                     return Mode && Mode->TourIndex != -1;
                   }))
                   .OnShot([Weak](int32_t Chosen) {
                     if (auto* Mode = Weak.Get()) Mode->OnShotChosen(Chosen);
                   })
                   .OnPlay([Weak] {
                     auto* Mode = Weak.Get();
                     if (!Mode) return;
                     if (Mode->TourIndex == -1) {
                       Mode->PlayShots(false);
                     } else {
                       Mode->StopShotsTour();
                     }
                   })
                   .OnRecord([Weak] {
                     if (auto* Mode = Weak.Get()) Mode->PlayShots(true);
                   });
  ShowClosablePanel(ShotsPanel, &ALumivaleGameMode::CloseShotsPanel, 0, Index);
}

void ALumivaleGameMode::CloseShotsPanel() { ClosePanel(ShotsPanel); }

// Rebuilds an open panel in its old place. The index has to be read before the panel closes, and
// clearing the brushes makes ShowShotsPanel render the thumbnails anew.
void ALumivaleGameMode::RefreshShotsPanel() {
  const bool bOpen = IsShotsPanelOpen();
  const int32_t Index = bOpen ? Layers->PanelIndex(ShotsPanel) : -1;
  if (bOpen) CloseShotsPanel();
  ShotPictureBrushes.clear();
  ShotPictures.clear();
  if (bOpen) ShowShotsPanel(Index);
}

// Renders one thumbnail with the shared off-screen camera. ShotCamera must exist and Index must
// lie within both ThumbnailShots and ShotPictures; the callers see to that.
void ALumivaleGameMode::CaptureShot(size_t Index) {
  USceneCaptureComponent2D& Component = ShotCamera->GetCaptureComponent();
  const FLumivaleShot& Shot = ThumbnailShots[Index];
  Component.TextureTarget = ShotPictures[Index];
  Component.FOVAngle = FLumivaleLens::HorizontalFov169(Shot.Look);
  ShotCamera->SetActorLocationAndRotation(Shot.Position, Shot.Rotation);
  // The parts to cut away depend on where the camera stands, so the list is rebuilt for each shot;
  // otherwise walls hidden for the previous shot would be missing in this one.
  Component.HiddenComponents.clear();
  if (const ALumivaleRoom* TheRoom = Room.Get(); TheRoom && TheRoom->HasRoom())
    for (UPrimitiveComponent* Part : TheRoom->CutAwayPartsFrom(Shot.Position)) Component.HiddenComponents.emplace_back(Part);
  Component.CaptureScene();
  if (Index < ShotPictureTextures.size()) CopyIntoTexture(*ShotPictures[Index], *ShotPictureTextures[Index]);
}

void ALumivaleGameMode::MakeShotThumbnails(const std::vector<FLumivaleShot>& Shots) {
  // A running ticker works on the lists cleared below, so it is removed before they change.
  if (ShotThumbnailTicker.IsValid()) FTSTicker::GetCoreTicker().RemoveTicker(ShotThumbnailTicker);
  ShotThumbnailTicker.Reset();
  ShotPictureBrushes.clear();
  ShotPictures.clear();
  ShotPictureTextures.clear();
  UWorld* World = GetWorld();
  if (!World) return;
  // The camera is spawned once and reused. It captures only when CaptureShot asks, not every frame
  // or when it is moved.
  if (!ShotCamera) {
    ShotCamera = World->SpawnActor<ASceneCapture2D>();
    if (!ShotCamera) return;
    USceneCaptureComponent2D& Component = ShotCamera->GetCaptureComponent();
    Component.bCaptureEveryFrame = false;
    Component.bCaptureOnMovement = false;
    Component.CaptureSource = ESceneCaptureSource::SCS_FinalColorLDR;
  }
  USceneCaptureComponent2D& Component = ShotCamera->GetCaptureComponent();
  // Keeping the rendering state lets exposure carry over from one capture to the next. A wide
  // brightness range and high speeds let it adapt quickly, and the repeated rounds give it time to
  // do so.
  Component.bAlwaysPersistRenderingState = true;
  FPostProcessSettings& Post = Component.PostProcessSettings;
  Post.bOverride_AutoExposureMinBrightness = Post.bOverride_AutoExposureMaxBrightness = true;
  Post.bOverride_AutoExposureSpeedUp = Post.bOverride_AutoExposureSpeedDown = true;
  Post.AutoExposureMinBrightness = -5;
  Post.AutoExposureMaxBrightness = 15;
  Post.AutoExposureSpeedUp = Post.AutoExposureSpeedDown = 20;
  Component.PostProcessBlendWeight = 1;
  // Stored before the loop, because CaptureShot reads its shot from this list. For the same reason
  // each picture and texture is added before its capture.
  ThumbnailShots = Shots;
  for (size_t i = 0; i < Shots.size(); ++i) {
    auto Picture = std::make_shared<UTextureRenderTarget2D>();
    Picture->InitAutoFormat(ThumbnailWidth, ThumbnailHeight);
    ShotPictures.push_back(Picture);
    auto Texture = std::make_shared<FSlateTexture>();
    ShotPictureTextures.push_back(Texture);
    CaptureShot(i);
    auto Brush = std::make_shared<FSlateBrush>();
    Brush->Texture = Texture;
    Brush->ImageSize = {112, 63};
    ShotPictureBrushes.push_back(Brush);
  }
  // Lets go of the last picture; each capture sets its own target again.
  Component.TextureTarget.reset();
  StartThumbnailTicker();
}

void ALumivaleGameMode::StartThumbnailTicker() {
  if (ShotThumbnailTicker.IsValid()) FTSTicker::GetCoreTicker().RemoveTicker(ShotThumbnailTicker);
  // The counter is shared with the ticker's function so that it lasts from tick to tick. Returning
  // false, also when the game mode is gone, removes the ticker.
  auto Counter = std::make_shared<int32_t>(0);
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  ShotThumbnailTicker = FTSTicker::GetCoreTicker().AddTicker([Weak, Counter](float) {
    auto* Mode = Weak.Get();
    return Mode && Mode->TickShotThumbnail(*Counter);
  });
}

bool ALumivaleGameMode::TickShotThumbnail(int32_t& Counter) {
  // The smaller of the two sizes, because RefreshShotsPanel can clear the pictures while the
  // ticker still runs; the count is then 0 and the ticker ends.
  const auto Count = static_cast<int32_t>(std::min(ThumbnailShots.size(), ShotPictures.size()));
  if (ShotCamera && Count > 0 && Counter < Count * ThumbnailRounds) {
    // Takes the shots in turn rather than finishing one first: with five shots, counter 7 retakes
    // shot 2, and the work ends after 60 captures.
    CaptureShot(static_cast<size_t>(Counter % Count));
    ++Counter;
    return true;
  }
  if (ShotCamera) ShotCamera->GetCaptureComponent().TextureTarget.reset();
  // Returning false removes the ticker, so the handle is reset to show that none is running.
  ShotThumbnailTicker.Reset();
  return false;
}

// Stops the tour first, so that the end of this flight is not taken for a tour arrival. The index
// is checked against a fresh list, which may be shorter than the one the panel was built from.
void ALumivaleGameMode::OnShotChosen(int32_t Index) {
  StopShotsTour();
  const std::vector<FLumivaleShot> Shots = GetShots(false);
  if (Index >= 0 && Index < static_cast<int32_t>(Shots.size())) GoToShot(Shots[static_cast<size_t>(Index)], -1);
}

void ALumivaleGameMode::GoToShot(const FLumivaleShot& Shot, float Seconds) {
  ALumivalePerson* Person = GetPerson(this);
  if (!Person) return;
  // A negative time, or one that is not a number, asks for a time worked out from the distance.
  // Zero is kept and means an immediate move, which the tour's jump uses.
  if (!(Seconds >= 0)) Seconds = ShotTransitionSeconds(static_cast<float>((Shot.Position - EyeOf(*Person)).Size()), ModelRadius);
  Person->FlyTo(Shot.Position, Shot.Rotation, Seconds, Shot.Look, {Shot.Target, Shot.bHasTarget});
}

// Starts the tour at its first shot; OnPersonArrived and NextTourStep carry it on from there. A
// recorded tour uses shots computed for 16:9.
void ALumivaleGameMode::PlayShots(bool bRecord) {
  StopShotsTour();
  bool bMixed = false;
  TourWay = PreferInsideShots(GetShots(bRecord), bMixed);
  bTourHasInside = bMixed;
  bTourOrbited = false;
  if (!IsOverlayShown() || TourWay.empty()) return;
  TourIndex = 0;
  // If a recording is already running, the tour plays without taking it over, so the tour's end
  // does not stop it.
  if (bRecord && !IsRecording()) {
    // Set before the soft background is switched on, which starts its repeated focus updates only
    // for a recorded tour.
    bTourRecords = true;
    SetSoftBackground(true);
    ToggleVideoRecording();
  } else {
    bTourRecords = false;
  }
  StepShotsTour(TourWay[0]);
}

FPlayerCameraManager* ALumivaleGameMode::GetCameraManager() const {
  UWorld* World = GetWorld();
  APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr;
  UPlayerControlComponent* Control = Player ? UPlayerControlComponent::Get(Player) : nullptr;
  return Control ? &Control->PlayerCameraManager : nullptr;
}

// Flies to the shot when the straight line from the eye is clear. Otherwise the picture fades to
// black and OnPersonArrived makes the jump. Without a person, camera or world the check is
// skipped.
void ALumivaleGameMode::StepShotsTour(const FLumivaleShot& Shot) {
  bTourSettling = false;
  ALumivalePerson* Person = GetPerson(this);
  FPlayerCameraManager* Camera = GetCameraManager();
  UWorld* World = GetWorld();
  if (!Person || !Camera || !World) {
    GoToShot(Shot, -1);
    return;
  }
  const FVector Eye = EyeOf(*Person);
  FHitResult Hit;
  // The person is left out of the trace, which starts at their own eye and could otherwise hit
  // their body.
  const bool bBlocked = FPhysicsScene::Get(*World).LineTraceSingleByChannel(
      Hit, Eye, Shot.Position, ECollisionChannel::Visibility, FCollisionQueryParams("LumivaleTourWay", true, Person));
  if (!bBlocked) {
    GoToShot(Shot, -1);
    return;
  }
  // The last argument holds the black after the fade, until OnPersonArrived fades back in. The
  // flag and the shot are stored before FlyTo because that handler needs both.
  Camera->StartCameraFade(0, 1, TourFadeSeconds, FLinearColor(0, 0, 0, 1), false, true);
  bTourJumped = true;
  JumpShot = Shot;
  // This move only lets the fade pass; its end comes back as the transition's end.
  Person->FlyTo(Eye, Person->GetControlRotation(), TourFadeSeconds, std::nullopt);
}

// Called at the end of every transition, including the in-place move behind a fade and the orbit,
// so the flags tell which step has just ended. A transition that was broken off ends the whole
// tour.
void ALumivaleGameMode::OnPersonArrived(bool bCompleted) {
  if (TourIndex == -1) return;
  if (!bCompleted) {
    StopShotsTour();
    return;
  }
  if (bTourJumped) {
    // The flag is cleared and bTourSettling set before GoToShot, because that call re-enters this
    // function; with the flag still set it would jump again without end.
    bTourJumped = false;
    if (FPlayerCameraManager* Camera = GetCameraManager())
      Camera->StartCameraFade(1, 0, TourFadeSeconds, FLinearColor(0, 0, 0, 1), false, false);
    bTourSettling = true;
    GoToShot(JumpShot, 0);  // arrives at once, which comes back here
    return;
  }
  // Only the first shot of a mixed tour gets an orbit, and only once. Its end comes back here with
  // bTourOrbited set and goes on to the wait.
  if (bTourHasInside && TourIndex == 0 && !bTourOrbited) {
    bTourOrbited = true;
    if (ALumivalePerson* Person = GetPerson(this)) Person->OrbitAround(ModelCentre, TourOrbitSeconds);
    return;
  }
  const double Wait = bTourSettling ? TourWaitAfterJumpSeconds : TourWaitSeconds;
  bTourSettling = false;
  if (UWorld* World = GetWorld()) {
    TWeakObjectPtr<ALumivaleGameMode> Weak(this);
    World->GetTimerManager().SetTimer(TourTimer, this, [Weak] {
      if (auto* Mode = Weak.Get()) Mode->NextTourStep();
    }, Wait, false);
  }
}

void ALumivaleGameMode::NextTourStep() {
  if (TourIndex == -1) return;
  ++TourIndex;
  // Past the last shot the tour stops, which also ends a recording it started.
  if (TourIndex >= static_cast<int32_t>(TourWay.size())) {
    StopShotsTour();
    return;
  }
  StepShotsTour(TourWay[static_cast<size_t>(TourIndex)]);
}

void ALumivaleGameMode::StopShotsTour() {
  if (TourIndex == -1) return;
  // Cleared before the transition is cancelled: if the cancelling is reported as an uncompleted
  // transition, OnPersonArrived then finds no tour and returns instead of coming back here.
  TourIndex = -1;
  UWorld* World = GetWorld();
  if (World) World->GetTimerManager().ClearTimer(TourTimer);
  if (ALumivalePerson* Person = GetPerson(this)) Person->CancelTransition();
  bTourSettling = bTourHasInside = bTourJumped = bTourOrbited = false;
  // Needed when the tour stops in the middle of a jump, where the held black would otherwise stay
  // on screen.
  if (FPlayerCameraManager* Camera = GetCameraManager()) Camera->StopCameraFade();
  // Ends only a recording that the tour itself started.
  if (bTourRecords && IsRecording()) ToggleVideoRecording();
  bTourRecords = false;
  // The volume is kept for later use; a blend weight of zero takes its effect away.
  if (SoftBackground) {
    if (World) World->GetTimerManager().ClearTimer(SoftBackgroundTimer);
    SoftBackground->SetBlendWeight(0);
  }
}

// The volume is spawned when first switched on and reused afterwards. It is unbound, so it works
// wherever the camera is.
void ALumivaleGameMode::SetSoftBackground(bool bOn) {
  UWorld* World = GetWorld();
  if (bOn && !SoftBackground && World) {
    SoftBackground = World->SpawnActor<APostProcessVolume>();
    if (SoftBackground) {
      SoftBackground->bUnbound = true;
      SoftBackground->SetPriority(1.0f);
      FPostProcessSettings& Post = SoftBackground->Settings();
      Post.bOverride_DepthOfFieldFocalDistance = Post.bOverride_DepthOfFieldFstop = true;
      Post.bOverride_DepthOfFieldSensorWidth = true;
      Post.DepthOfFieldFstop = SoftBackgroundFstop;
    }
  }
  if (!SoftBackground) return;
  if (World) World->GetTimerManager().ClearTimer(SoftBackgroundTimer);
  // The focus and blur are worked out from the model's radius, so without a positive one the
  // effect stays off.
  if (!bOn || !(ModelRadius > 0)) {
    SoftBackground->SetBlendWeight(0);
    return;
  }
  UpdateSoftBackground();
  SoftBackground->SetBlendWeight(1);
  // A recorded tour moves the camera, so the focus is worked out again 30 times a second;
  // otherwise the single update above is enough.
  if (bTourRecords && World) {
    TWeakObjectPtr<ALumivaleGameMode> Weak(this);
    World->GetTimerManager().SetTimer(SoftBackgroundTimer, this, [Weak] {
      if (auto* Mode = Weak.Get()) Mode->UpdateSoftBackground();
    }, SoftBackgroundRefreshSeconds, true);
  }
}

void ALumivaleGameMode::UpdateSoftBackground() {
  UWorld* World = GetWorld();
  APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr;
  UPlayerControlComponent* Control = Player ? UPlayerControlComponent::Get(Player) : nullptr;
  if (!SoftBackground || !Control) return;
  const FMinimalViewInfo ViewInfo = Control->GetCameraView();
  const FVector Eye = ViewInfo.Location;
  const FVector Forward = ViewInfo.Rotation.Vector();
  // The depth of the model's centre along the view direction rather than the straight distance,
  // since the plane of focus lies square to the view.
  float Focus = static_cast<float>(Forward.Dot(ModelCentre - Eye));
  const float ToCentre = static_cast<float>((ModelCentre - Eye).Size());
  // Inside the model's sphere, or with its centre behind or beside the view, that depth is of no
  // use. A trace then finds the surface ahead, reaching one model diameter beyond the distance to
  // the centre; a miss falls back to that distance.
  if (ToCentre <= ModelRadius || !(Focus > 0)) {
    FHitResult Hit;
    const FVector End = Eye + Forward * (ToCentre + 2.0 * ModelRadius);
    const bool bHit = FPhysicsScene::Get(*World).LineTraceSingleByChannel(
        Hit, Eye, End, ECollisionChannel::Visibility, FCollisionQueryParams("LumivaleSoftBackground", true, Player->GetPawn()));
    Focus = bHit ? static_cast<float>((Hit.ImpactPoint - Eye).Size()) : ToCentre;
  }
  // Keeps the focal distance above zero when a surface is right at the eye.
  Focus = std::max(Focus, 1.0f);
  const ALumivaleScene* Live = Scene.Get();
  const FCameraSettings SceneLens = Live ? MergeCameraSettings(Live->Description.Camera, {}) : FCameraSettings();
  // The person's lens as it is blending to; the lens blended from is not kept by the person, so
  // the volume follows the lens being reached.
  const ALumivalePerson* Person = GetPerson(this);
  const FCameraSettings Lens = Person ? Person->GetLens().Current : SceneLens;
  const FLumivaleLookTarget Look = Person ? Person->GetLens().CurrentLook : FLumivaleLookTarget();
  const FSoftBackgroundView View = SoftBackgroundView(Lens, Look, Eye, Forward, Focus);
  FPostProcessSettings& Post = SoftBackground->Settings();
  Post.DepthOfFieldFocalDistance = View.Focus;
  Post.DepthOfFieldSensorWidth = View.SensorWidth;
  Post.DepthOfFieldFstop = View.Fstop;
}

ALumivaleGameMode::FSoftBackgroundView ALumivaleGameMode::SoftBackgroundView(const FCameraSettings& Lens,
                                                                             const FLumivaleLookTarget& Look,
                                                                             const FVector& Eye, const FVector& Forward,
                                                                             float Focus) const {
  FSoftBackgroundView View;
  const float Aspect = FLumivaleLens::ViewportAspect();
  // A lens with its own f-stop is taken as it is: focus goes to its target's depth, at least 1, or
  // to the given focus without a target.
  if (Lens.FStop) {
    View.Focus = Look.bHasTarget ? std::max(static_cast<float>((Look.Point - Eye).Dot(Forward)), 1.0f) : Focus;
    View.SensorWidth = FLumivaleLens::SensorWidthMm(Lens.Fov.has_value(), Aspect);
    View.Fstop = *Lens.FStop;
    return View;
  }
  // Without an f-stop the blur is automatic: the sensor width follows from the focus, the model's
  // diameter and the half angle. A recorded tour narrows that angle to 16:9, as GetShots does for
  // its computed shots.
  float Half = FLumivaleLens::HalfHorizontalFov(Lens, Aspect);
  if (bTourRecords && Aspect > FLumivaleLens::Aspect169)
    Half = std::atan(std::tan(Half) * FLumivaleLens::Aspect169 / Aspect);
  View.Focus = Focus;
  View.SensorWidth = AutoSensorWidth(Focus, 2.0f * ModelRadius, Half);
  View.Fstop = SoftBackgroundFstop;
  return View;
}
