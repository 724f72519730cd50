/*
 * Watches the game window through a ticker, stores its placement once it holds still, and switches
 * between window and full screen. TickWindowPlacement compares the captured frame with the last
 * one in Watch and calls SaveWindowPlacement when a changed frame repeats; that method also brings
 * the stored window mode in line with the window. SaveWindowPlacementNow skips the wait but works
 * only while the ticker lives, which is why the stop saves before it removes the ticker.
 */
#include "Viewing/LumivaleWindowMemory.h"

#include "Config/Config.h"
#include "Loop/Ticker.h"
#include "Window/GameWindow.h"
#include "Shell/LumivaleSettingsSave.h"

namespace {
// What the watch carries from one look to the next; bWindowFramePending marks a change that has
// not been handled yet.
struct FWatchState {
  FLumivaleWindowFrame LastWindowFrame;
  bool bWindowFramePending = false;
  bool bWasFullScreen = false;
  FTSTickerHandle WindowPlacementTicker;
};
FWatchState Watch;
FWindowFrameSource TestFrames;
FMonitorSource TestMonitors;

std::vector<FLumivaleMonitor> Monitors() { return TestMonitors ? TestMonitors() : CollectMonitors(); }

constexpr float WatchSeconds = 0.5f;

bool TickerLive() { return FTSTicker::GetCoreTicker().HasTicker(Watch.WindowPlacementTicker); }
}  // namespace

bool FLumivaleSettings::IsWindowPlacementMemoryRunning() { return TickerLive(); }

void SetWindowSourcesForTests(FWindowFrameSource Frames, FMonitorSource MonitorList) {
  TestFrames = std::move(Frames);
  TestMonitors = std::move(MonitorList);
}

bool FLumivaleSettings::CaptureWindowPlacement(FLumivaleWindowFrame& Out) {
  if (TestFrames) return TestFrames(Out);
  FGameWindow* Window = FGameWindow::Get();
  if (!Window) return false;
  const FWindowRect Rect = Window->GetRect();
  Out = {Rect.Left, Rect.Top, Rect.Width, Rect.Height, Window->IsMaximized(), Window->IsMinimized(), Window->IsFullScreen()};
  return true;
}

void FLumivaleSettings::StartWindowPlacementMemory() {
  if (TickerLive()) return;
  if (FGameWindow* Window = FGameWindow::Get()) {
    if (LoadWindowPlacement().bMaximized && GetFullscreenModeSetting() == EWindowMode::Windowed) Window->Maximize();
  }
  FLumivaleWindowFrame Frame;
  // The first frame counts as already seen, so an untouched window is not stored.
  if (CaptureWindowPlacement(Frame)) {
    Watch.LastWindowFrame = Frame;
    Watch.bWasFullScreen = Frame.bFullScreen;
  }
  Watch.WindowPlacementTicker = FTSTicker::GetCoreTicker().AddTicker([](float) { return TickWindowPlacement(); }, WatchSeconds);
}

bool FLumivaleSettings::TickWindowPlacement() {
  FLumivaleWindowFrame Frame;
  if (!CaptureWindowPlacement(Frame)) return true;
  // A change is handled one look later: a move seen at one tick is saved at the next, half a
  // second on, if nothing has changed in between.
  if (Frame == Watch.LastWindowFrame) {
    if (Watch.bWindowFramePending) {
      SaveWindowPlacement(Frame);
      Watch.bWindowFramePending = false;
    }
  } else {
    Watch.LastWindowFrame = Frame;
    Watch.bWindowFramePending = true;
  }
  return true;
}

void FLumivaleSettings::SaveWindowPlacement(const FLumivaleWindowFrame& Frame) {
  // A minimised window says nothing about where it belongs, so the stored placement stands.
  if (Frame.bMinimized) return;
  // Any mode but Windowed counts as full screen, so a stored mode of another kind is not rewritten
  // while the window is full screen.
  if ((GetFullscreenModeSetting() != EWindowMode::Windowed) != Frame.bFullScreen)
    JournalIfUnsaved(SetFullscreenModeSetting(Frame.bFullScreen ? EWindowMode::WindowedFullScreen : EWindowMode::Windowed), "window mode");
  if (Watch.bWasFullScreen && !Frame.bFullScreen) {
    Watch.bWasFullScreen = false;  // the first windowed frame after full screen is still settling
    return;
  }
  Watch.bWasFullScreen = Frame.bFullScreen;
  // The full-screen rectangle must not replace the windowed one, which SetDisplayMode needs for
  // the way back.
  if (Frame.bFullScreen) return;
  const FLumivaleWindowPlacement Saved = LoadWindowPlacement();
  const FLumivaleWindowPlacement Placement = MakeWindowPlacement(
      Monitors(), {Frame.Left, Frame.Top, Frame.Width, Frame.Height}, Frame.bMaximized, Saved);
  if (!WindowPlacementEquals(Placement, Saved)) JournalIfUnsaved(StoreWindowPlacement(Placement), "window placement");
}

void FLumivaleSettings::SaveWindowPlacementNow() {
  if (!TickerLive()) return;
  FLumivaleWindowFrame Frame;
  if (!CaptureWindowPlacement(Frame)) return;
  SaveWindowPlacement(Frame);
  // Marks the frame as handled, so the next tick does not save it again.
  Watch.LastWindowFrame = Frame;
  Watch.bWindowFramePending = false;
}

void FLumivaleSettings::StopWindowPlacementMemory() {
  SaveWindowPlacementNow();
  if (TickerLive()) FTSTicker::GetCoreTicker().RemoveTicker(Watch.WindowPlacementTicker);
  Watch.WindowPlacementTicker.Reset();
}

bool FLumivaleSettings::IsFullScreen() { return GetFullscreenModeSetting() != EWindowMode::Windowed; }

void FLumivaleSettings::SetDisplayMode(int Mode) {
  const bool bFullScreen = Mode == static_cast<int>(EWindowMode::WindowedFullScreen);
  if (bFullScreen == IsFullScreen()) return;
  // Comes before the setting changes: later, SaveWindowPlacement would find the window still in
  // its old mode and write that mode back.
  SaveWindowPlacementNow();
  FGameWindow* Window = FGameWindow::Get();
  if (bFullScreen) {
    JournalIfUnsaved(SetFullscreenModeSetting(EWindowMode::WindowedFullScreen), "window mode");
    if (Window) Window->SetFullScreen(true);
    return;
  }
  const auto Rect = ComputeWindowRect(Monitors(), LoadWindowPlacement());
  JournalIfUnsaved(SetFullscreenModeSetting(EWindowMode::Windowed), "window mode");
  if (!Window) return;
  Window->SetFullScreen(false);
  // Without a known monitor there is no rectangle, and the window keeps what leaving full screen
  // gave it.
  if (Rect) {
    Window->Resize(Rect->Width, Rect->Height);
    Window->Move(Rect->Left, Rect->Top);
  }
}

bool FLumivaleSettings::GetKeysHelpSeen() {
  return FConfigCache::Get().GetBool(EConfigFile::GameUserSettings, "Lumivale", "bKeysHelpSeen").value_or(false);
}

void FLumivaleSettings::SetKeysHelpSeen() {
  auto& Config = FConfigCache::Get();
  Config.SetBool(EConfigFile::GameUserSettings, "Lumivale", "bKeysHelpSeen", true);
  // Set in the frame that places the first model ever: the disk must not hold that frame.
  Config.FlushInBackground(EConfigFile::GameUserSettings, [](bool bWritten) { JournalIfUnsaved(bWritten, "the keys help seen"); });
}

