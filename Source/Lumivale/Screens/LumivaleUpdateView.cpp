/*
 * Turns the update's state into what both update screens show. UpdateStatusText works out a
 * sentence for the moment it is called, so a caller binds it to an attribute to keep it current.
 * MakeUpdateButtons instead builds all its buttons up front and lets a closure around each show or
 * collapse it as the state changes; clicks go to the view's delegates.
 */
#include "Screens/LumivaleUpdateView.h"

#include <cmath>

#include "Screens/LumivaleAdapters.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Toolkit/LumivaleKit.h"

std::string UpdateStatusText(const FLumivaleUpdateView& View) {
  const FFormatNamedArguments Version = {{"version", View.Version}};
  switch (View.State()) {
    case ELumivaleUpdateState::Downloading: {
      const float Progress = View.GetProgress ? View.GetProgress() : 0.0f;
      // Rounded down so that 100 appears only once progress reaches 1: 0.999 gives 99.9 and shows
      // 99.
      const auto Percent = static_cast<long long>(std::floor(static_cast<double>(Progress) * 100.0));
      return FormatLocalText("updateDownloading", {{"version", View.Version}, {"percent", std::to_string(Percent)}});
    }
    case ELumivaleUpdateState::Preparing:
      return FormatLocalText("updatePreparing", Version);
    case ELumivaleUpdateState::Ready:
      return FormatLocalText("updateRestartText", Version);
    case ELumivaleUpdateState::Failed:
      switch (View.Failure()) {
        case ELumivaleUpdateFailure::Space: return LocalText("updateFailedSpace");
        case ELumivaleUpdateFailure::Check: return LocalText("updateFailedCheck");
        case ELumivaleUpdateFailure::Install: return LocalText("updateFailedInstall");
        // Takes in None as well, which is what an unbound failure getter yields.
        default: return LocalText("updateFailedDownload");
      }
    default:
      return FormatLocalText(View.bCanInstall ? "updateReadyToInstall" : "updateReadyText", Version);
  }
}

std::shared_ptr<SWidget> MakeUpdateButtons(const FLumivaleUpdateView& View, std::shared_ptr<SWidget> Extra, bool bExtraFirst,
                                           std::shared_ptr<SWidget>* FirstButton) {
  // Chosen once, when the row is built: a later change of bCanInstall in the caller's view has no
  // effect on it.
  std::shared_ptr<SWidget> First =
      View.bCanInstall ? MakeButton(ELumivaleButtonKind::Primary, LocalText("updateNow"), ClickFrom(View.OnDownload), "download")
                       : MakeButton(ELumivaleButtonKind::Primary, LocalText("updateDownload"), ClickFrom(View.OnDownloadPage),
                                    "download");
  if (FirstButton) *FirstButton = First;
  struct FEntry {
    std::shared_ptr<SWidget> Button;
    ELumivaleUpdateState ShownIn;
  };
  // Preparing has no entry, so the row then shows nothing but Extra; Failed has two, a retry and
  // the download page as another way to the new version.
  const FEntry Entries[] = {
      {First, ELumivaleUpdateState::Idle},
      {MakeButton(ELumivaleButtonKind::Primary, LocalText("updateRestart"), ClickFrom(View.OnRestart), "refresh-cw"),
       ELumivaleUpdateState::Ready},
      {MakeButton(ELumivaleButtonKind::Ghost, LocalText("updateCancel"), ClickFrom(View.OnCancel)), ELumivaleUpdateState::Downloading},
      {MakeButton(ELumivaleButtonKind::Primary, LocalText("updateTryAgain"), ClickFrom(View.OnDownload)), ELumivaleUpdateState::Failed},
      {MakeButton(ELumivaleButtonKind::Ghost, LocalText("updateDownloadPage"), ClickFrom(View.OnDownloadPage)),
       ELumivaleUpdateState::Failed},
  };
  auto Row = SNew(SHorizontalBox);
  if (bExtraFirst) Row->AddSlot().AutoWidth().Padding(0, 0, 8, 0)[Extra];
  // Copied out because View is a reference that may be gone when the closures below run.
  const std::function<ELumivaleUpdateState()> GetState = View.GetState;
  for (const FEntry& Entry : Entries) {
    // ShownIn is captured by value since Entries ends with this call.
    const auto Visible = [GetState, ShownIn = Entry.ShownIn] {
      const ELumivaleUpdateState State = GetState ? GetState() : ELumivaleUpdateState::Idle;
      return State == ShownIn ? EVisibility::Visible : EVisibility::Collapsed;
    };
    Row->AddSlot().AutoWidth().Padding(0, 0, 8, 0)[SNew(SBox).Visibility(TAttribute<EVisibility>::Create(Visible))[Entry.Button]];
  }
  if (!bExtraFirst) Row->AddSlot().AutoWidth()[Extra];
  return Row;
}
