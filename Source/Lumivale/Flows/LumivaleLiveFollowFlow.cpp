// Live follow: keeps a shown model in step with the web. A drive model is exported again unless
// its version is unchanged, a link's export file is downloaded again with its version as entity
// tag; checks run on a clock (3 s, 60 s while the events stream is connected), at once on a
// "model.changed" event and on Refresh, and back off after failures. A newer file replaces the
// shown model in place: the view does not move. Game thread only; every answer carries the open
// generation it was asked under.
#include "Shell/LumivaleGameMode.h"

#include "Core/Utf8.h"
#include "Http/UrlEncoding.h"
#include "Platform/LumivalePlatform.h"
#include "Scene/LumivaleCameraSettings.h"
#include "Scene/LumivaleScene.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Shell/LumivaleStrings.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivalePerson.h"
#include "World/World.h"

namespace {
// A stream that ended by itself is not opened again sooner than this.
constexpr double StreamReopenSeconds = 5.0;
}  // namespace

// Check times, the end of the stream and the back-off are all measured on this world clock;
// without a world it reads 0.
double ALumivaleGameMode::FollowNow() const {
  const UWorld* World = GetWorld();
  return World ? World->GetTimeSeconds() : 0.0;
}

// An ended link rules out every kind of following, before the model's own source is even looked
// at.
ELumivaleFollowKind ALumivaleGameMode::CanFollowLive() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  const ALumivaleScene* Live = Scene.Get();
  if (!Client || !Live || bLinkEnded) return ELumivaleFollowKind::None;
  const FLumivaleShownModel::FEntry& Shown = ShownModel.Shown;
  // Either token is enough to count as signed in. The entry's server must be the one the client
  // talks to now, and an entry without a server never matches, even when the client's is empty
  // too.
  const bool bSameServer = (!Client->AccessToken.empty() || !Client->RefreshToken.empty()) && !Shown.Server.empty() &&
                           EqualsIgnoreCaseAscii(Shown.Server, Client->ServerBase);
  const bool bLinkKnown = !Shown.Link.empty() && !Shown.FileVersion.empty();
  return ChooseFollowKind(Live->Description.Follow.has_value(), bSameServer, bLinkKnown, bModelFollowStopped);
}

void ALumivaleGameMode::TickLiveFollow() {
  // Due is only ever raised here, so a check asked for by an event is not lost between ticks. With
  // the last check at 100 s the next falls due at 103 s, or at 160 s while the stream is
  // connected.
  if (FollowNow() - LastFollowCheck >= FollowPollSeconds(bStreamConnected)) FollowPolicy.Due = true;
  UpdateLiveFollow();
}

// Brings the stream in line with the present state, then starts at most one check. It may be
// called at any time and as often as wanted: a stream that already fits is left alone, and a check
// that cannot start yet stays due.
void ALumivaleGameMode::UpdateLiveFollow() {
  ULumivalePlatform* Client = GetPlatformClient();
  ALumivaleScene* Live = Scene.Get();
  if (!Client || !Live) return;
  const FLumivaleShownModel::FEntry& Shown = ShownModel.Shown;
  const bool bLinkKnown = !Shown.Link.empty() && !Shown.FileVersion.empty();
  const ELumivaleFollowKind Kind = CanFollowLive();
  const bool bFollowable = Kind != ELumivaleFollowKind::None && Overlay && !bOpening;

  const std::optional<FLumivaleFollowSource>& Source = Live->Description.Follow;
  // A model without a positive resource id gets no stream and is followed by the clock alone.
  if (bFollowLive && bFollowable && Kind == ELumivaleFollowKind::Model && Source && Source->ResourceId > 0) {
    const std::string Query = "watch=" + std::to_string(Source->ResourceId);
    OpenEventStream(Client->ServerBase + "|" + Query, Client->ServerBase, Query, true);
  } else if (bFollowLive && bFollowable && Kind == ELumivaleFollowKind::Link) {
    // The key holds only LinkIdPart of the link while the query sends the whole link. An answer
    // may replace the link, and the open stream is kept as long as that part stays the same.
    OpenEventStream(Shown.LinkServer + "|link|" + LinkIdPart(Shown.Link), Shown.LinkServer,
                    "link=" + UrlEncode(Shown.Link), false);
  } else {
    OpenEventStream(std::string(), std::string(), std::string(), false);
  }

  // While one of these holds, the return below leaves Due standing, so the check is put off and
  // not dropped.
  const bool bBusy = FollowCheckRequest || ShownModel.PendingGeneration != -1 || LoadingScreen || Live->bReplacing ||
                     Live->GetArriving();
  const double Now = FollowNow();
  if (!FollowPolicy.IsDue(bFollowLive, bFollowable, bBusy, Now)) return;
  LastFollowCheck = Now;
  // Cleared before the request goes out: an event that comes in while the answer is awaited raises
  // it again and leads to one more check.
  FollowPolicy.Due = false;

  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // Kind and bLinkKnown are captured as they were when asking, because the answer has to be judged
  // by the question it belongs to.
  auto OnAnswer = [Weak, Generation = OpenGeneration, Kind, bLinkKnown](FLumivaleResponse& Response) {
    if (auto* Mode = Weak.Get()) Mode->OnWatchFinished(Generation, Kind, bLinkKnown, Response);
  };
  if (Kind == ELumivaleFollowKind::Model) {
    FollowCheckRequest = Client->ExportUnlessVersion(Source->SourceJson, Source->Version, std::move(OnAnswer));
  } else {
    FollowCheckRequest = Client->DownloadExport(Shown.LinkServer, Shown.Link, std::move(OnAnswer), nullptr, Shown.FileVersion);
  }
}

void ALumivaleGameMode::OpenEventStream(const std::string& Key, const std::string& Server, const std::string& Query,
                                        bool bWithAuth) {
  if (EqualsIgnoreCaseAscii(Key, StreamKey) && (StreamRequest || Key.empty())) return;
  if (!StreamKey.empty() && !EqualsIgnoreCaseAscii(Key, StreamKey)) CloseEventStream();
  if (Key.empty()) return;
  // LastStreamEnd is set only when a stream ends by itself, so closing one to change models causes
  // no wait of its own. After an end at 40 s, calls before 45 s return here and a later tick opens
  // the stream.
  if (FollowNow() - LastStreamEnd < StreamReopenSeconds) return;
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client) return;
  StreamKey = Key;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  StreamRequest = Client->OpenEventsRequest(
      Server, Query, bWithAuth,
      [Weak](const std::string& Name) {
        if (auto* Mode = Weak.Get()) Mode->OnStreamEvent(Name);
      },
      [Weak] {
        if (auto* Mode = Weak.Get()) Mode->OnStreamEnded();
      });
}

void ALumivaleGameMode::CloseEventStream() {
  if (StreamRequest) StreamRequest->Cancel();
  StreamRequest.reset();
  StreamKey.clear();
  // This also puts the clock back from 60 s to 3 s between checks.
  bStreamConnected = false;
}

void ALumivaleGameMode::OnStreamEnded() {
  StreamRequest.reset();
  StreamKey.clear();
  bStreamConnected = false;
  LastStreamEnd = FollowNow();
}

void ALumivaleGameMode::OnStreamEvent(const std::string& Name) {
  const bool bConnected = EqualsIgnoreCaseAscii(Name, "connected");
  if (!bConnected && !EqualsIgnoreCaseAscii(Name, "model.changed")) return;
  if (bConnected) bStreamConnected = true;
  // Being connected asks for a check too: a change made just before the stream stood sends no
  // event, and with the slower clock it could go unnoticed for a minute.
  FollowPolicy.Due = true;
  UpdateLiveFollow();
}

void ALumivaleGameMode::OnWatchFinished(int32_t Generation, ELumivaleFollowKind Kind, bool bLinkKnown,
                                        FLumivaleResponse& Response) {
  // Released before anything else, since a handle still set counts as busy and would hold back
  // every further check.
  FollowCheckRequest.reset();
  const double Now = FollowNow();
  LastFollowCheck = Now;
  ALumivaleScene* Live = Scene.Get();
  if (Generation != OpenGeneration || !Live) return;
  FLumivaleShownModel::FEntry& Shown = ShownModel.Shown;
  // Link and title are taken over before the status is looked at, so an answer without a new file
  // can still renew them.
  if (!Response.ExportLink.empty()) Shown.Link = Response.ExportLink;
  if (!Response.ExportTitle.empty() && !EqualsIgnoreCaseAscii(Response.ExportTitle, Shown.Title) &&
      ShownModel.PendingGeneration == -1) {
    Shown.Title = Response.ExportTitle;
    if (Overlay) Overlay->SetModelName(Shown.Title);
  }
  if (Response.Status == 204 || Response.Status == 304) {
    FollowPolicy.NoteOutcome(ELumivaleFollowOutcome::Unchanged, Now);
  } else if (Response.Ok && !Response.Body.empty()) {
    // The version waits here until OnSceneReplaced reports success. Stored at once, a file that
    // failed to load would be reported as unchanged from then on and never shown. A drive model
    // needs none, as its version is read from the scene description.
    PendingFileVersion = Kind == ELumivaleFollowKind::Link ? Response.FileVersion : std::string();
    Live->ReplaceSceneBytes(Shown.Title, std::move(Response.Body), Generation);
    return;
  } else {
    switch (ClassifyFollowFailure(Kind, Response.Status, bLinkKnown)) {
      case ELumivaleFollowFailure::StopModel:
        bModelFollowStopped = true;
        FollowPolicy.NoteOutcome(ELumivaleFollowOutcome::Unchanged, Now);
        // CanFollowLive now leaves the model out and may choose the link; being due, that check
        // can start in the call at the end. The outcome is noted as unchanged so that no back-off
        // delays it.
        FollowPolicy.Due = true;
        break;
      case ELumivaleFollowFailure::Gone: {
        const std::string Gone = LocalText("modelGone");
        const std::shared_ptr<SLumivaleModels> ListBefore = ModelsScreen;
        PendingNotice = Gone;
        CloseModel();
        // Only a model list built by the close takes the notice along; kept otherwise, it would
        // wait and be shown a second time later, out of context.
        if (!ModelsScreen || ModelsScreen == ListBefore) PendingNotice.clear();
        if (Layers) Layers->ShowNotice(Gone, false);
        return;
      }
      case ELumivaleFollowFailure::LinkEnded:
        // The model stays on view. The call at the end finds nothing to follow and closes the
        // stream; the next committed opening clears the flag.
        bLinkEnded = true;
        FollowPolicy.NoteOutcome(ELumivaleFollowOutcome::Unchanged, Now);
        if (Layers) Layers->ShowNotice(LocalText("linkEndedOpen"), false);
        break;
      case ELumivaleFollowFailure::Retry:
        FollowPolicy.NoteOutcome(ELumivaleFollowOutcome::Failed, Now);
        return;
    }
  }
  UpdateLiveFollow();
}

void ALumivaleGameMode::OnSceneReplaced(bool bOk, int32_t Generation) {
  ALumivaleScene* Live = Scene.Get();
  if (Generation != OpenGeneration || !Live) return;
  // An empty pending version, as for a drive model, leaves the stored one alone.
  if (bOk && !PendingFileVersion.empty()) ShownModel.Shown.FileVersion = PendingFileVersion;
  PendingFileVersion.clear();
  FollowPolicy.NoteOutcome(bOk ? ELumivaleFollowOutcome::Updated : ELumivaleFollowOutcome::Failed, FollowNow());
  if (!bOk) return;
  ALumivalePerson* Person = GetPerson(this);
  FVector Centre, Extent;
  if (FitViewToModel(Centre, Extent)) {
    if (Person) Person->FallbackFloor = FallbackFloor();
    if (Overlay) Overlay->SetDetailsSize(ModelSizeText(Extent, Live->Description));
  }
  // The person's date and hour stay unless the newer version brings another sun.
  if (!EqualsIgnoreCaseAscii(Live->Description.SunSkyText, PlacedSunText)) {
    PlacedSunText = Live->Description.SunSkyText;
    ApplySceneSun();
    PlacedSunDirection = CurrentSunDirection();
  }
  // The lens of the newer version is blended in; the person stays where they stand.
  if (Person) Person->SetSceneLens(MergeCameraSettings(Live->Description.Camera, FCameraLook{}), false);
  ApplyPersonBounds();
  ApplyNeighbourBuilding();
  if (Overlay) Overlay->FlashModelUpdated();
  PlaceSurroundings();
  ApplyPictureLogo();
  RefreshShotsPanel();
  TickLightPreparing();
  // A check that fell due during the replacement was held back as busy and can start now.
  UpdateLiveFollow();
}

// Only a minimised window stops following. A check already sent is not cancelled, and its answer
// is still used. Coming back asks for a check at once, while a change between two other states
// does nothing.
void ALumivaleGameMode::OnWindowStateChanged(ELumivaleWindowState State) {
  const bool bWasFollowing = bFollowLive;
  bFollowLive = State != ELumivaleWindowState::Minimised;
  if (!bFollowLive) {
    CloseEventStream();
    return;
  }
  if (bWasFollowing) return;
  FollowPolicy.Due = true;
  UpdateLiveFollow();
}
