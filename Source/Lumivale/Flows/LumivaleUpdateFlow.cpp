// The game mode's side of updates and requirements: the status at start, every six hours and
// when the server changed; the notice beside the model list; the blocking card once the
// platform demands an update; the shared updater driven from both update screens; the download
// and requirements pages; the cannot-show card. Game thread only; every completion, getter and
// handler holds the game mode or the updater weakly.
#include "Shell/LumivaleGameMode.h"

#include "Core/GraphicsInfo.h"
#include "Core/Utf8.h"
#include "Platform/LumivalePlatform.h"
#include "Screens/LumivaleCannotShow.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleUpdateNotice.h"
#include "Screens/LumivaleUpdateRequired.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleJournal.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivaleSettings.h"
#include "World/World.h"

namespace {
constexpr uint8_t KeptOverBaseChanges = 1;

// Only an absolute web address is handed to the desktop's opener.
bool IsWebAddress(const std::string& Address) {
  for (const std::string_view Scheme : {std::string_view("https://"), std::string_view("http://")})
    if (StartsWithIgnoreCaseAscii(Address, Scheme) && Address.size() > Scheme.size() && Address[Scheme.size()] != '/')
      return true;
  return false;
}
}  // namespace

void ALumivaleGameMode::CheckForUpdate() {
  if (!GetLumivaleGameInstance(this)) return;
  ULumivalePlatform* Client = GetPlatformClient();
  // Once an update is required the state is final here and EnterUpdateRequired asks for the status
  // itself.
  if (!Client || Client->bUpdateRequired) return;
  StatusServer = Client->ServerBase;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // The answer carries the server it was asked of, so OnUpdateChecked can drop one that arrives
  // after StatusServer has moved on to another server.
  Client->CheckAppStatus([Weak, Server = StatusServer](const FLumivaleAppStatus& Status) {
    if (auto* Mode = Weak.Get()) Mode->OnUpdateChecked(Status, Server);
  });
}

void ALumivaleGameMode::OnUpdateChecked(const FLumivaleAppStatus& Status, const std::string& Server) {
  // ParseAppStatus leaves Update empty for a failed or unreadable answer; returning here keeps the
  // status known before.
  if (Status.Update.empty() || !EqualsIgnoreCaseAscii(Server, StatusServer)) return;
  // Stored before the card or the notice is built, because MakeUpdateView reads it.
  AppStatus = Status;
  if (Status.Quality) FLumivaleSettings::StoreServerQuality(Status.Quality);
  // Every other word goes to ShowUpdateNotice, which shows nothing unless the word is "available".
  if (EqualsIgnoreCaseAscii(Status.Update, "required"))
    EnterUpdateRequired(Status.DownloadUrl);
  else
    ShowUpdateNotice();
}

void ALumivaleGameMode::EnterUpdateRequired(const std::string& DownloadUrl) {
  // The card doubles as the mark that this state was entered, so a second call changes nothing.
  if (UpdateRequiredCard || !Layers) return;
  // An empty address must not wipe out one learned from an earlier status.
  if (!DownloadUrl.empty()) AppStatus.DownloadUrl = DownloadUrl;
  // A "required" status stops the client as an answer 426 does: from now on only the status
  // is asked, whichever way the state began.
  if (ULumivalePlatform* Client = GetPlatformClient()) Client->bUpdateRequired = true;
  // The call is a toggle; without the test it would start a recording.
  if (IsRecording()) ToggleVideoRecording();
  CloseSettings();
  CloseMenu();
  CloseLoadingScreen();
  StopOpeningRequests();
  ShownModel.AbandonOpening(OpenGeneration);
  bOpening = false;
  CloseUpdateNotice();
  if (UWorld* World = GetWorld()) {
    FTimerManager& Timers = World->GetTimerManager();
    Timers.ClearTimer(UpdateCheckTimer);
    Timers.ClearTimer(LiveFollowTimer);
    Timers.ClearTimer(LinksTimer);
  }
  ShowUpdateRequired();
  // With a complete offer the card just shown can already install, and no further question is
  // needed.
  if (AppStatus.CanUpdate()) return;
  // A 426 carries no offer: ask once more, so the card can offer the installation itself.
  if (ULumivalePlatform* Client = GetPlatformClient()) {
    TWeakObjectPtr<ALumivaleGameMode> Weak(this);
    // Asks the client directly, since CheckForUpdate returns early now that bUpdateRequired is
    // set.
    Client->CheckAppStatus([Weak](const FLumivaleAppStatus& Status) {
      auto* Mode = Weak.Get();
      // An offer that became complete in the meantime is kept, and an incomplete answer leaves the
      // card as it is.
      if (!Mode || !Status.CanUpdate() || Mode->AppStatus.CanUpdate()) return;
      Mode->AppStatus = Status;
      // The version and the ability to install were copied into the card when it was built, so it
      // has to be built anew.
      Mode->ShowUpdateRequired();
    });
  }
}

void ALumivaleGameMode::ShowUpdateRequired() {
  if (!Layers) return;
  // Removes the earlier card first, so that a second call replaces it and does not stack another
  // on top.
  if (UpdateRequiredCard) Layers->RemoveCard(UpdateRequiredCard);
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  UpdateRequiredCard = SNew(SLumivaleUpdateRequired).Update(MakeUpdateView()).OnQuit([Weak] {
    if (auto* Mode = Weak.Get()) Mode->Quit();
  });
  // No dismiss event: Escape leaves it up.
  Layers->PushCard(UpdateRequiredCard, nullptr, UpdateRequiredCard->GetFocusWidget(), KeptOverBaseChanges);
}

void ALumivaleGameMode::ShowUpdateNotice() {
  // The notice belongs to the model list and appears only while that screen is the base.
  if (!Layers || !ModelsScreen || !Layers->IsBase(ModelsScreen)) return;
  if (GetAvailableVersion().empty() || bUpdateNoticeDismissed) return;
  if (UpdateNotice && Layers->HasPanel(UpdateNotice)) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // One handler serves both the "later" button and the panel's own closing, so either way counts
  // as dismissed.
  const FSimpleDelegate Close = [Weak] {
    if (auto* Mode = Weak.Get()) Mode->CloseUpdateNotice();
  };
  UpdateNotice = SNew(SLumivaleUpdateNotice).Update(MakeUpdateView()).OnLater(Close);
  Layers->ShowPanel(UpdateNotice, Close, 0, -1);
}

void ALumivaleGameMode::CloseUpdateNotice() {
  // Keeps ShowUpdateNotice from bringing the notice back until the flag is cleared, as
  // InstallUpdate does.
  bUpdateNoticeDismissed = true;
  if (UpdateNotice && Layers) Layers->PrunePanels(UpdateNotice);
  UpdateNotice.reset();
}

std::string ALumivaleGameMode::GetAvailableVersion() const {
  // A "required" status gives an empty version, which keeps the notice away while the card is in
  // charge.
  return EqualsIgnoreCaseAscii(AppStatus.Update, "available") ? AppStatus.Latest : std::string();
}

void ALumivaleGameMode::InstallUpdate() {
  if (!AppStatus.CanUpdate()) {
    OpenDownloadPage();
    return;
  }
  const ELumivaleUpdateState State = Updater->GetState();
  // In the other states the updater is left alone, so asking again does not restart a download
  // under way; the notice just comes up with its progress.
  if (State == ELumivaleUpdateState::Idle || State == ELumivaleUpdateState::Failed)
    if (ULumivalePlatform* Client = GetPlatformClient()) Updater->Start(Client, AppStatus);
  // Must come before ShowUpdateNotice, which returns early while the flag is set.
  bUpdateNoticeDismissed = false;
  ShowUpdateNotice();
}

void ALumivaleGameMode::StartUpdateDownload() {
  if (!GetLumivaleGameInstance(this)) return;
  if (ULumivalePlatform* Client = GetPlatformClient()) Updater->Start(Client, AppStatus);
}

// Prefers the address from the status; if that is not a web address, "/download" on the website is
// used, and with neither nothing opens.
void ALumivaleGameMode::OpenDownloadPage() {
  std::string Address;
  if (IsWebAddress(AppStatus.DownloadUrl))
    Address = AppStatus.DownloadUrl;
  else if (const std::string Website = GetWebsite(); !Website.empty())
    Address = Website + "/download";
  if (Address.empty()) return;
  if (ULumivalePlatform* Client = GetPlatformClient()) (void)Client->OpenInBrowser(Address);
}

// Version and bCanInstall are copied now, while state, failure and progress are functions the
// screen asks again each time. Both screens share one updater, so they show the same download.
FLumivaleUpdateView ALumivaleGameMode::MakeUpdateView() {
  FLumivaleUpdateView View;
  View.Version = AppStatus.Latest;
  View.bCanInstall = AppStatus.CanUpdate();
  const std::weak_ptr<FLumivaleUpdater> WeakUpdater = Updater;
  View.GetState = [WeakUpdater] {
    const auto Live = WeakUpdater.lock();
    return Live ? Live->GetState() : ELumivaleUpdateState::Idle;
  };
  View.GetFailure = [WeakUpdater] {
    const auto Live = WeakUpdater.lock();
    return Live ? Live->GetFailure() : ELumivaleUpdateFailure::None;
  };
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  View.GetProgress = [Weak] {
    const auto* Mode = Weak.Get();
    return Mode ? Mode->UpdateProgressOf() : 0.0f;
  };
  View.OnDownload = [Weak] {
    if (auto* Mode = Weak.Get()) Mode->StartUpdateDownload();
  };
  View.OnCancel = [WeakUpdater] {
    if (const auto Live = WeakUpdater.lock()) Live->Cancel();
  };
  View.OnRestart = [Weak] {
    auto* Mode = Weak.Get();
    // Quits only if the installer was started; otherwise the application keeps running.
    if (Mode && Mode->Updater->RunInstaller()) Mode->Quit();
  };
  View.OnDownloadPage = [Weak] {
    if (auto* Mode = Weak.Get()) Mode->OpenDownloadPage();
  };
  return View;
}

float ALumivaleGameMode::UpdateProgressOf() const {
  const int64_t Expected = Updater ? Updater->GetExpectedSize() : 0;
  // An unknown size would divide by zero. Otherwise 30 of 120 bytes give 0.25, divided as doubles
  // because large byte counts lose precision as floats.
  if (Expected <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(Updater->GetDownloaded()) / static_cast<double>(Expected));
}

void ALumivaleGameMode::ShowCannotShow() {
  // CannotShowCard stays set, so repeated calls neither stack cards nor repeat the journal line.
  if (!Layers || CannotShowCard) return;
  JournalWrite("This computer cannot show a model: the \"cannot show\" card is up");
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  CannotShowCard = SNew(SLumivaleCannotShow)
                       .GraphicsCard(FGraphicsInfo::Get().AdapterName)
                       .OnRequirements([Weak] {
                         if (auto* Mode = Weak.Get()) Mode->OpenRequirementsPage();
                       })
                       .OnQuit([Weak] {
                         if (auto* Mode = Weak.Get()) Mode->Quit();
                       });
  Layers->PushCard(CannotShowCard, nullptr, CannotShowCard->GetFocusWidget(), KeptOverBaseChanges);
}

void ALumivaleGameMode::OpenRequirementsPage() {
  const std::string Website = GetWebsite();
  if (Website.empty()) return;
  if (ULumivalePlatform* Client = GetPlatformClient()) (void)Client->OpenInBrowser(Website + "/download#requirements");
}
