#pragma once
// The game window: an SDL2 window made with SDL_WINDOW_OPENGL (so the renderer can make its GL
// context in it) when a display exists (DISPLAY or WAYLAND_DISPLAY set); without one the program
// runs headless with no window at all. The window is the engine loop's event source: SDL events
// become FInputEvents. Everything here runs on the game thread (SDL's video calls must).
#include <memory>
#include <string>
#include <vector>

#include "Core/ApplicationIdentity.h"
#include "Loop/EngineLoop.h"

struct SDL_Window;

struct FWindowRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const FWindowRect&) const = default;
};

// One monitor as the system describes it; rectangles are left, top, right, bottom in pixels.
struct FDisplayInfo {
  std::string Name;
  int DisplayLeft = 0, DisplayTop = 0, DisplayRight = 0, DisplayBottom = 0;
  int WorkLeft = 0, WorkTop = 0, WorkRight = 0, WorkBottom = 0;
  float DpiScale = 1.0f;
  bool bPrimary = false;
};

struct FWindowOptions {
  std::string Title = FApplicationIdentity::Get().WindowTitle;
  // Unset (-1) places the window where the system likes and gives it a default size.
  int Left = -1, Top = -1, Width = -1, Height = -1;
  bool bFullScreen = false;  // full screen on the desktop's resolution
};

class FGameWindow : public IEventSource {
 public:
  static bool HasDisplay();
  // Null without a display or when SDL cannot make the window (the program then runs headless).
  static std::unique_ptr<FGameWindow> Create(const FWindowOptions& Options);
  ~FGameWindow() override;
  FGameWindow(const FGameWindow&) = delete;
  FGameWindow& operator=(const FGameWindow&) = delete;

  // The window that exists, or null (headless).
  static FGameWindow* Get();
  // The monitors; empty headless. Also before the window exists.
  static std::vector<FDisplayInfo> GetDisplays();
  // Lets the system screen saver run (true) or holds it off.
  static void SetScreenSaverEnabled(bool bEnabled);

  void PollEvents(std::vector<FInputEvent>& Out) override;
  bool HasPendingEvents() override;

  SDL_Window* GetSDLWindow() const { return Window; }
  FWindowRect GetRect() const;
  bool IsMaximized() const;
  bool IsMinimized() const;
  bool IsFullScreen() const;
  void Maximize();
  void Move(int Left, int Top);
  void Resize(int Width, int Height);
  void SetFullScreen(bool bFullScreen);
  // Brings the window to the front (restoring it when minimised).
  void Raise();
  // The drawable size in pixels (the renderer's viewport).
  void GetDrawableSize(int& Width, int& Height) const;

 private:
  FGameWindow() = default;
  SDL_Window* Window = nullptr;
};
