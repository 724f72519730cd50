// Pictures and videos of the open model: taking them, the recording pill, the capture record and
// its card, the upload to the drive with the share link on the clipboard, and the logo stamped
// into captures. Game thread only; every completion holds the game mode weakly.
#include <filesystem>

#include "Core/Utf8.h"
#include "Flows/LumivalePictureDecoding.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"
#include "Platform/LumivalePlatform.h"
#include "Process/FileManager.h"
#include "Scene/LumivaleScene.h"
#include "Scene/Texture2D.h"
#include "Screens/LumivaleCaptureCard.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Clipboard.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivaleCapture.h"
#include "Viewing/LumivaleCaptureFilePath.h"
#include "World/World.h"

namespace {

constexpr double RecordingPillSeconds = 0.5;
const char* const CaptureFolderName = "Lumivale";

// Serves capture file paths and, in OnPictureLogoArrived, logo addresses as well: two that differ
// only in ASCII letter case count as the same.
bool SamePath(const std::string& A, const std::string& B) { return EqualsIgnoreCaseAscii(A, B); }

}  // namespace

// Asked twice for each share: the card's attribute reads it to know whether sharing is offered,
// and ShareCapture checks it again, since the state may have changed by the time the click
// arrives.
bool ALumivaleGameMode::CanShareCapture() const {
  return !CaptureRecord.FilePath.empty() && IsSignedIn() && !CaptureRecord.bUploading && !IsRecording();
}

void ALumivaleGameMode::TakePicture() {
  if (!IsOverlayShown() || !Capture) return;
  CloseMenu();
  const std::string Path = MakeCaptureFilePath(ShownModel.Shown.Title, false);
  // Switched on before the capture is asked for, so the picture is taken with it; OnPictureTaken
  // sets it back.
  SetSoftBackground(true);
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Capture->TakePicture(Path, [Weak, Path](bool bSaved, std::shared_ptr<UTexture2D> Thumbnail) {
    if (auto* Mode = Weak.Get()) Mode->OnPictureTaken(bSaved, std::move(Thumbnail), Path);
  });
}

void ALumivaleGameMode::OnPictureTaken(bool bSaved, std::shared_ptr<UTexture2D> Thumbnail, const std::string& Path) {
  // Runs for a failed picture too, otherwise the soft background would stay on. It goes back to
  // bTourRecords rather than to false, as TakePicture keeps no earlier value.
  SetSoftBackground(bTourRecords);
  OnCaptureSaved(bSaved, std::move(Thumbnail), Path, false);
}

void ALumivaleGameMode::ToggleVideoRecording() {
  if (!Capture) return;
  CloseMenu();
  UWorld* World = GetWorld();
  if (Capture->IsRecording()) {
    if (World) World->GetTimerManager().ClearTimer(RecordingPillTimer);
    FLumivaleRest::SetBusy(ELumivaleBusy::Recording, false);
    if (Overlay) Overlay->SetRecording(0, false);
    // The completion carries its own copy of the path and the member is emptied at once, so a
    // recording started before the file is finished cannot change which file this answer is about.
    const std::string Path = std::move(RecordingPath);
    RecordingPath.clear();
    TWeakObjectPtr<ALumivaleGameMode> Weak(this);
    Capture->StopRecording([Weak, Path](bool bOk, std::shared_ptr<UTexture2D> Poster) {
      if (auto* Mode = Weak.Get()) Mode->OnCaptureSaved(bOk, std::move(Poster), Path, true);
    });
    return;
  }
  // Only a start needs the overlay. The stop branch comes first, so a running recording can still
  // be ended after the overlay has gone.
  if (!IsOverlayShown()) return;
  const std::string Path = MakeCaptureFilePath(ShownModel.Shown.Title, true);
  if (!Capture->StartRecording(Path)) {
    if (Layers) Layers->ShowNotice(LocalText("videoFailed"), false);
    return;
  }
  // Path, busy mark and pill are set only after the start succeeded, so a failed start leaves
  // nothing to undo.
  RecordingPath = Path;
  FLumivaleRest::SetBusy(ELumivaleBusy::Recording, true);
  // Shows the pill right away; the timer below then refreshes it twice a second.
  UpdateRecordingPill();
  if (World) {
    TWeakObjectPtr<ALumivaleGameMode> Weak(this);
    World->GetTimerManager().SetTimer(RecordingPillTimer, this, [Weak] {
      if (auto* Mode = Weak.Get()) Mode->UpdateRecordingPill();
    }, RecordingPillSeconds, true);
  }
}

void ALumivaleGameMode::UpdateRecordingPill() {
  // The recording is checked again here, so a late call cannot bring back a pill that
  // ToggleVideoRecording has hidden.
  if (Overlay && Capture && Capture->IsRecording()) Overlay->SetRecording(Capture->GetRecordingSeconds(), true);
}

// Pictures and videos both end here. A failed one only shows a notice: the record, preview and
// card of the capture before it stay as they are and can still be shared.
void ALumivaleGameMode::OnCaptureSaved(bool bSaved, std::shared_ptr<UTexture2D> Thumbnail, const std::string& Path,
                                       bool bIsVideo) {
  if (!bSaved) {
    if (Layers) Layers->ShowNotice(LocalText(bIsVideo ? "videoFailed" : "captureFailed"), false);
    return;
  }
  // A new capture never carries an upload of the one before.
  CaptureRecord = FLumivaleCaptureRecord();
  CaptureRecord.FilePath = Path;
  CaptureRecord.bIsVideo = bIsVideo;
  CapturePreview = std::move(Thumbnail);
  // Made from the texture just stored, so preview and brush change together. Without a thumbnail
  // both are null and the card is still shown.
  CapturePreviewBrush = CapturePreview ? ULumivaleGameInstance::MakeRoundedPictureBrush(*CapturePreview) : nullptr;
  // The wording is fixed at this moment; signing in later does not change it here, while
  // CanShareCapture is evaluated afresh.
  CaptureRecord.Status = LocalText(IsSignedIn() ? "captureOnComputer" : "captureNotSignedIn");
  if (!CaptureRecord.FilePath.empty()) ShowCaptureCard();
}

// Builds the card from CaptureRecord alone, so it can be called again for the same capture after
// its card was closed. A card still open is closed first, which keeps it to one at a time.
void ALumivaleGameMode::ShowCaptureCard() {
  if (CaptureRecord.FilePath.empty() || !Layers) return;
  CloseCaptureCard();
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  CaptureCard = SNew(SLumivaleCaptureCard)
                    .Preview(CapturePreviewBrush)
                    .IsVideo(CaptureRecord.bIsVideo)
                    .OnCopyShareLink([Weak] {
                      if (auto* Mode = Weak.Get()) Mode->ShareCapture();
                    })
                    .OnShowInFolder([Path = CaptureRecord.FilePath] { ShowCaptureInFolder(Path); })
                    .OnDone([Weak] {
                      if (auto* Mode = Weak.Get()) Mode->CloseCaptureCard();
                    });
  // Taken from the record, so a card opened while an upload runs starts with the upload's last
  // text and progress.
  CaptureCard->SetStatus(CaptureRecord.Status, CaptureRecord.Progress);
  // Given as a function, not a value: sign-out, an upload or a new recording changes the answer
  // without anyone telling the card. Once the mode is gone it is false.
  CaptureCard->SetCanShare(TAttribute<bool>::Create([Weak] {
    const auto* Mode = Weak.Get();
    return Mode && Mode->CanShareCapture();
  }));
  ShowClosablePanel(CaptureCard, &ALumivaleGameMode::CloseCaptureCard, 1, -1);
}

void ALumivaleGameMode::ShowCaptureInFolder(const std::string& Path) {
  // The desktop's answer may take a moment, so it is asked from the pool.
  FThreadPool::Get().Post([Path] {
    const EShowInFolder Shown = ShowFileInFolder(Path);
    // This runs on a pool thread, so the journal entry is posted back to the game thread. The path
    // was copied into the task, as the record may be replaced meanwhile.
    if (Shown == EShowInFolder::Failed)
      FGameThreadTasks::Post([] { JournalWrite("The file manager could not be opened"); });
  });
}

void ALumivaleGameMode::CloseCaptureCard() { ClosePanel(CaptureCard); }

// The record is written first and the card only if there is one, so an upload keeps its status
// while no card is open.
void ALumivaleGameMode::SetCaptureStatus(const std::string& Text, const FLumivaleProgress& Progress) {
  CaptureRecord.Status = Text;
  CaptureRecord.Progress = Progress;
  if (CaptureCard) CaptureCard->SetStatus(Text, Progress);
}

void ALumivaleGameMode::ShareCapture() {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client || !CanShareCapture()) return;
  CloseMenu();
  if (!CaptureCard) ShowCaptureCard();
  // A capture already on the drive is not uploaded twice: sharing it again, for instance after a
  // refused grant, repeats only the grant and the copying.
  if (CaptureRecord.DriveFileId >= 1) {
    ShareUploadedCapture();
    return;
  }
  // Must be set before the upload is started, because IsUploadOf drops progress and answers while
  // it is false. It also makes CanShareCapture refuse a second upload.
  CaptureRecord.bUploading = true;
  SetCaptureStatus(FormatLocalText("captureUploading", {{"percent", "0"}}), {0.0f, true});
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  const std::string Path = CaptureRecord.FilePath;
  Client->UploadToDrive(
      Path, CaptureFolderName,
      [Weak, Path](int64_t Id, const std::string& /*Error*/) {
        if (auto* Mode = Weak.Get()) Mode->OnUploadAnswered(Id, Path);
      },
      [Weak, Path](int64_t Sent, int64_t Total) {
        if (auto* Mode = Weak.Get()) Mode->OnUploadProgress(Sent, Total, Path);
      });
}

// Both tests are needed. If B is saved while A uploads, the fresh record has bUploading false and
// A's answer is dropped; once B uploads too, only the path tells A's answer from B's.
bool ALumivaleGameMode::IsUploadOf(const std::string& Path) const {
  // An answer after sign-out or for an older capture changes nothing.
  return CaptureRecord.bUploading && SamePath(CaptureRecord.FilePath, Path);
}

void ALumivaleGameMode::OnUploadProgress(int64_t Sent, int64_t Total, const std::string& Path) {
  FLumivaleUploadShare Share;
  // A total of 0 gives no share, so the percent shown last stays. 333 of 1000 bytes gives the
  // fraction 0.333 and 33 percent.
  if (!IsUploadOf(Path) || !UploadShareOf(Sent, Total, Share)) return;
  SetCaptureStatus(FormatLocalText("captureUploading", {{"percent", std::to_string(Share.Percent)}}),
                   {Share.Fraction, true});
}

void ALumivaleGameMode::OnUploadAnswered(int64_t Id, const std::string& Path) {
  if (!IsUploadOf(Path)) return;
  CaptureRecord.bUploading = false;
  // Stored even on failure: an id of 0 or less stays below the 1 that ShareCapture asks for, so
  // the next share uploads again.
  CaptureRecord.DriveFileId = Id;
  if (Id > 0) {
    ShareUploadedCapture();
    return;
  }
  SetCaptureStatus(LocalText("captureUploadFailed"), {});
}

void ALumivaleGameMode::ShareUploadedCapture() {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client || CaptureRecord.DriveFileId <= 0) return;
  const std::string Path = CaptureRecord.FilePath;
  // Only the file name goes into the link, not the folders of this computer. The link is made now
  // and carried by the completion, as the record may hold another capture when the grant is
  // answered.
  const std::string Link =
      Client->MakeShareLink(CaptureRecord.DriveFileId, std::filesystem::path(Path).filename().string());
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Client->GrantReadPermission(CaptureRecord.DriveFileId, [Weak, Link, Path](bool bGranted) {
    if (auto* Mode = Weak.Get()) Mode->OnShareGranted(bGranted, Link, Path);
  });
}

void ALumivaleGameMode::OnShareGranted(bool bGranted, const std::string& Link, const std::string& Path) {
  // The link asked for is copied whatever came since; the status belongs to its own capture only.
  if (bGranted) FSlateClipboard::Copy(Link);
  if (!SamePath(CaptureRecord.FilePath, Path)) return;
  SetCaptureStatus(LocalText(bGranted ? "shareLinkCopied" : "shareLinkFailed"), {});
}

// Gives up waiting for the answer rather than stopping the transfer: with the flag off, IsUploadOf
// turns away what still arrives, and DriveFileId stays unset.
void ALumivaleGameMode::AbortCaptureUpload() {
  if (!CaptureRecord.bUploading) return;
  CaptureRecord.bUploading = false;
  SetCaptureStatus(LocalText("captureNotSignedIn"), {});
}

void ALumivaleGameMode::ApplyPictureLogo() {
  if (!Capture) return;
  const ALumivaleScene* Live = Scene.Get();
  const FLumivalePictureLogo Logo = Live ? Live->Description.PictureLogo : FLumivalePictureLogo();
  // The old stamp goes before the new logo is asked for, so captures taken during the download
  // carry no logo instead of the previous model's.
  Capture->SetLogoStamp(nullptr);
  if (!Logo.bValid) {
    PictureLogoAddress.clear();
    return;
  }
  // Remembers which logo is wanted now; OnPictureLogoArrived compares each answer with it.
  PictureLogoAddress = Logo.LogoUrl;
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Client->DownloadCompanyLogo(CaptureLogoServer(), Logo.LogoUrl, [Weak, Logo](const FLumivaleResponse& Response) {
    if (auto* Mode = Weak.Get()) Mode->OnPictureLogoArrived(Response, Logo);
  });
}

// The link's server comes first, then the model's own, then the client's base address. OpenLink's
// flow fills the first two with the same address.
std::string ALumivaleGameMode::CaptureLogoServer() const {
  const FLumivaleShownModel::FEntry& Shown = ShownModel.Shown;
  if (!Shown.LinkServer.empty()) return Shown.LinkServer;
  if (!Shown.Server.empty()) return Shown.Server;
  const ULumivalePlatform* Client = GetPlatformClient();
  return Client ? Client->ServerBase : std::string();
}

void ALumivaleGameMode::OnPictureLogoArrived(const FLumivaleResponse& Response, const FLumivalePictureLogo& Logo) {
  // If logo B was asked for while A was still loading, A's answer no longer matches the address
  // and leaves the stamp alone.
  if (!Capture || !SamePath(PictureLogoAddress, Logo.LogoUrl)) return;
  std::vector<uint32_t> Pixels;
  int32_t Width = 0, Height = 0;
  if (!Response.Ok || !DecodePicturePixels(Response.Body, Pixels, Width, Height)) {
    Capture->SetLogoStamp(nullptr);
    return;
  }
  auto Stamp = std::make_shared<FLumivaleLogoStamp>();
  Stamp->Width = Width;
  Stamp->Height = Height;
  Stamp->Pixels.resize(Pixels.size());
  // Each pixel is packed with alpha in the top byte, then red, green and blue; the casts keep the
  // low eight bits. 0x80FF4000 becomes red 255, green 64, blue 0, alpha 128.
  for (size_t i = 0; i < Pixels.size(); ++i) {
    const uint32_t P = Pixels[i];
    Stamp->Pixels[i] = FColor(static_cast<uint8_t>(P >> 16), static_cast<uint8_t>(P >> 8), static_cast<uint8_t>(P),
                              static_cast<uint8_t>(P >> 24));
  }
  Stamp->Look = Logo;
  Capture->SetLogoStamp(std::move(Stamp));
}
