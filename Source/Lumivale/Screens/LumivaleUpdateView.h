#pragma once
// What both update screens get from the game mode: the offered version, whether the application
// can install it itself, getters of the updater's state, progress and failure (asked every
// frame), and the events of their buttons. Also the status sentence and the row of update
// buttons both screens share. Game thread only.
#include <functional>
#include <memory>
#include <string>

#include "Platform/LumivaleUpdater.h"
#include "Slate/Events.h"
#include "Slate/Widget.h"

struct FLumivaleUpdateView {
  std::string Version;
  bool bCanInstall = false;  // else the only way offered is the download page
  std::function<ELumivaleUpdateState()> GetState;      // unbound: Idle
  std::function<float()> GetProgress;                  // 0 to 1
  std::function<ELumivaleUpdateFailure()> GetFailure;  // unbound: None
  FSimpleDelegate OnDownload;      // start or retry the download
  FSimpleDelegate OnCancel;
  FSimpleDelegate OnRestart;       // run the installer (the application then quits)
  FSimpleDelegate OnDownloadPage;  // the download page in the browser

  ELumivaleUpdateState State() const { return GetState ? GetState() : ELumivaleUpdateState::Idle; }
  ELumivaleUpdateFailure Failure() const { return GetFailure ? GetFailure() : ELumivaleUpdateFailure::None; }
};

// Where the update stands, as a localised sentence ("updateDownloading" with the whole percent
// rounded down, "updatePreparing", "updateRestartText", a failure, or the idle text).
std::string UpdateStatusText(const FLumivaleUpdateView& View);

// The row: the first button ("updateNow", or "updateDownload" when the application cannot
// install), restart, cancel, try again and download page, each shown in its state only, and the
// extra widget first or last. FirstButton, when given, receives the first button.
std::shared_ptr<SWidget> MakeUpdateButtons(const FLumivaleUpdateView& View, std::shared_ptr<SWidget> Extra, bool bExtraFirst,
                                           std::shared_ptr<SWidget>* FirstButton = nullptr);
