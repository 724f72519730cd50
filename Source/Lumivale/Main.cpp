// The application: one instance per login session, then the engine's start, its loop (in a window
// when a display exists, headless otherwise) until the window closes or SIGINT/SIGTERM asks for a
// quit, and the same road back: end of play, the game instance's shutdown, the modules' end.
#include <cstdlib>

#include "Core/ModuleManager.h"
#include "Core/PlatformMemory.h"
#include "Flows/LumivaleApplicationView.h"
#include "Loop/EngineLoop.h"
#include "Loop/QuitSignals.h"
#include "Platform/CommandLine.h"
#include "Scalability/GameUserSettings.h"
#include "Scene/LumivaleSceneTasks.h"
#include "Shell/LumivaleIdentity.h"
#include "Shell/LumivaleModule.h"
#include "Window/GameWindow.h"
#include "World/GameEngine.h"
#include "LumivaleWindowPlacement.h"

namespace {
int IntOption(const char* Key, int Default) {
  const auto Value = FParse::Value(FCommandLine::Get(), Key);
  if (!Value) return Default;
  char* End = nullptr;
  const long Number = std::strtol(Value->c_str(), &End, 10);
  return End && *End == '\0' ? static_cast<int>(Number) : Default;
}

// The window's place and size from the options the window module appended (or the user gave).
FWindowOptions WindowOptionsFromCommandLine() {
  FWindowOptions Options;
  Options.Left = IntOption("WinX=", -1);
  Options.Top = IntOption("WinY=", -1);
  Options.Width = IntOption("ResX=", -1);
  Options.Height = IntOption("ResY=", -1);
  Options.bFullScreen = GetFullscreenModeSetting() != EWindowMode::Windowed && !FParse::Contains(FCommandLine::Get(), "-Windowed");
  return Options;
}
}  // namespace

int main(int Argc, char** Argv) {
  FPlatformMemory::Init();
  FApplicationIdentity::Set(LumivaleIdentity());
  FCommandLine::Set(Argc, Argv);
  // A later start hands its link over and ends before the engine exists: no window, no journal.
  if (EnsureSingleInstance() == EInstanceRole::Second) return 0;
  FQuitSignals::Install();

  FEngineLoop Loop;
  FModuleManager::Get().StartModules(ELoadingPhase::PreDefault);
  std::unique_ptr<FGameWindow> Window = FGameWindow::Create(WindowOptionsFromCommandLine());
  if (Window) Loop.SetEventSource(Window.get());
  FModuleManager::Get().StartModules(ELoadingPhase::Default);

  // A quit asked for while starting (reading a large settings file, say) ends the run here.
  if (!FQuitSignals::IsQuitRequested()) {
    FLumivaleApplicationView View(Loop, Window.get());
    // The engine runs at the scalability levels the user settings hold from the first frame.
    UGameUserSettings::Get().LoadSettings();
    UGameUserSettings::Get().ApplyNonResolutionSettings();
    FGameEngine Engine;
    Engine.StartFromConfig();
    Loop.SetWorld(Engine.GetWorld());
    View.SetWorld(Engine.GetWorld());
    Loop.Run();
    View.SetWorld(nullptr);
    Loop.SetWorld(nullptr);
    Engine.Stop();
  }
  FModuleManager::Get().ShutdownModules();
  FLumivaleSceneTasks::EndProcessIfTasksRemain(0);
  return 0;
}
