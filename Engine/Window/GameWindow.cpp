/*
 * Wraps one SDL window and turns SDL's event queue into the engine's input events. Create starts
 * the video and controller subsystems and records the window as the current one; the destructor
 * undoes both. The wish for a screen saver lives outside the window, so it can be set before video
 * runs and is applied once Create has started it. Displays can be queried without a window, since
 * that query starts and stops video by itself when needed.
 */
#include "Window/GameWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace {
FGameWindow* CurrentWindow = nullptr;
bool bScreenSaverWanted = true;
// SDL's reference density: a scale of 1 at 96 dots per inch.
constexpr float ReferenceDpi = 96.0f;

bool VideoReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Does nothing until video runs; the wish stays stored and Create calls this again after starting
// SDL. That call matters even for the default wish, because SDL2 turns the screen saver off when
// video starts.
void ApplyScreenSaver() {
  if (!VideoReady()) return;
  if (bScreenSaverWanted) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

FInputEvent KeyEvent(const SDL_KeyboardEvent& Key) {
  FInputEvent E;
  E.Kind = Key.type == SDL_KEYDOWN ? EInputEventKind::KeyDown : EInputEventKind::KeyUp;
  E.KeyCode = Key.keysym.sym;
  E.ScanCode = Key.keysym.scancode;
  E.Modifiers = Key.keysym.mod;
  E.bRepeat = Key.repeat != 0;
  return E;
}

// Converts one SDL event; false when it is of no interest.
bool Convert(const SDL_Event& Event, FInputEvent& E) {
  switch (Event.type) {
    case SDL_QUIT: E.Kind = EInputEventKind::QuitRequested; return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: E = KeyEvent(Event.key); return true;
    case SDL_TEXTINPUT:
      E.Kind = EInputEventKind::TextInput;
      // SDL delivers UTF-8 here, and one event may hold several characters.
      E.Text = Event.text.text;
      return true;
    case SDL_MOUSEMOTION:
      E.Kind = EInputEventKind::MouseMove;
      E.X = Event.motion.x;
      E.Y = Event.motion.y;
      E.DeltaX = Event.motion.xrel;
      E.DeltaY = Event.motion.yrel;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      E.Kind = Event.type == SDL_MOUSEBUTTONDOWN ? EInputEventKind::MouseButtonDown : EInputEventKind::MouseButtonUp;
      E.MouseButton = Event.button.button;
      E.X = Event.button.x;
      E.Y = Event.button.y;
      return true;
    case SDL_MOUSEWHEEL:
      E.Kind = EInputEventKind::MouseWheel;
      // The wheel shares the delta fields with mouse motion, so readers must check Kind first. The
      // precise values keep fractions of a notch from smooth-scrolling devices.
      E.DeltaX = Event.wheel.preciseX;
      E.DeltaY = Event.wheel.preciseY;
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      E.Kind = Event.type == SDL_CONTROLLERBUTTONDOWN ? EInputEventKind::GamepadButtonDown : EInputEventKind::GamepadButtonUp;
      E.GamepadButton = Event.cbutton.button;
      return true;
    case SDL_CONTROLLERAXISMOTION:
      E.Kind = EInputEventKind::GamepadAxis;
      E.GamepadAxis = Event.caxis.axis;
      // The raw axis runs from -32768 to 32767. Dividing by 32767 makes full right exactly 1, but
      // the lowest value lands just below -1, so it is clamped.
      E.AxisValue = std::clamp(Event.caxis.value / 32767.0f, -1.0f, 1.0f);
      return true;
    case SDL_WINDOWEVENT:
      switch (Event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: E.Kind = EInputEventKind::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: E.Kind = EInputEventKind::FocusLost; return true;
        case SDL_WINDOWEVENT_MINIMIZED: E.Kind = EInputEventKind::Minimized; return true;
        case SDL_WINDOWEVENT_RESTORED:
        // Maximizing a minimized window also brings it back into view, so both report Restored.
        case SDL_WINDOWEVENT_MAXIMIZED: E.Kind = EInputEventKind::Restored; return true;
        case SDL_WINDOWEVENT_MOVED:
        // Moves and size changes share one kind and carry no numbers; GetRect gives the new place
        // and size.
        case SDL_WINDOWEVENT_SIZE_CHANGED: E.Kind = EInputEventKind::WindowMoved; return true;
        // Closing the window and SDL's own quit event give the same request. SDL sends both when
        // the last window closes, so handling the request twice must do no harm.
        case SDL_WINDOWEVENT_CLOSE: E.Kind = EInputEventKind::QuitRequested; return true;
        default: return false;
      }
    default: return false;
  }
}
}  // namespace

// A variable that is set but empty counts as no display.
bool FGameWindow::HasDisplay() {
  for (const char* Variable : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* Value = std::getenv(Variable); Value && *Value) return true;
  return false;
}

std::unique_ptr<FGameWindow> FGameWindow::Create(const FWindowOptions& Options) {
  if (!HasDisplay()) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
  ApplyScreenSaver();
  // One non-negative coordinate is enough to use both as given; the window is centred only when
  // both are negative.
  const int X = Options.Left >= 0 || Options.Top >= 0 ? Options.Left : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int Y = Options.Left >= 0 || Options.Top >= 0 ? Options.Top : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int Width = Options.Width > 0 ? Options.Width : 1280;
  const int Height = Options.Height > 0 ? Options.Height : 720;
  Uint32 Flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (Options.bFullScreen) Flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* Window = SDL_CreateWindow(Options.Title.c_str(), X, Y, Width, Height, Flags);
  if (!Window) {
    // Balances the start above, since no object exists yet whose destructor would do it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<FGameWindow> Result(new FGameWindow());
  Result->Window = Window;
  CurrentWindow = Result.get();
  return Result;
}

FGameWindow::~FGameWindow() {
  // Cleared only if this window is still the current one, so destroying an older window leaves a
  // newer one registered.
  if (CurrentWindow == this) CurrentWindow = nullptr;
  // The window must go before the video subsystem it belongs to is stopped.
  if (Window) SDL_DestroyWindow(Window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

FGameWindow* FGameWindow::Get() { return CurrentWindow; }

void FGameWindow::SetScreenSaverEnabled(bool bEnabled) {
  bScreenSaverWanted = bEnabled;
  ApplyScreenSaver();
}

std::vector<FDisplayInfo> FGameWindow::GetDisplays() {
  std::vector<FDisplayInfo> Displays;
  if (!HasDisplay()) return Displays;
  // Before the window exists (the placement is computed first) the video subsystem is started
  // for the question only; SDL counts these starts.
  const bool bStartedHere = !VideoReady();
  if (bStartedHere && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Displays;
  const int Count = SDL_GetNumVideoDisplays();
  for (int I = 0; I < Count; ++I) {
    SDL_Rect Area{}, Work{};
    // A display whose bounds cannot be read is left out, so the list may be shorter than SDL's
    // count.
    if (SDL_GetDisplayBounds(I, &Area) != 0) continue;
    // Without a known work area, the whole display counts as usable.
    if (SDL_GetDisplayUsableBounds(I, &Work) != 0) Work = Area;
    FDisplayInfo Info;
    const char* Name = SDL_GetDisplayName(I);
    Info.Name = Name ? Name : "";
    Info.DisplayLeft = Area.x;
    Info.DisplayTop = Area.y;
    Info.DisplayRight = Area.x + Area.w;
    Info.DisplayBottom = Area.y + Area.h;
    Info.WorkLeft = Work.x;
    Info.WorkTop = Work.y;
    Info.WorkRight = Work.x + Work.w;
    Info.WorkBottom = Work.y + Work.h;
    float Horizontal = 0;
    // 144 dots per inch gives 1.5; an unknown or zero density gives 1.
    Info.DpiScale = SDL_GetDisplayDPI(I, nullptr, &Horizontal, nullptr) == 0 && Horizontal > 0 ? Horizontal / ReferenceDpi : 1.0f;
    Info.bPrimary = I == 0;  // SDL lists the primary display first
    Displays.push_back(Info);
  }
  if (bStartedHere) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return Displays;
}

bool FGameWindow::HasPendingEvents() {
  // Peeking alone does not collect input from the system, so the queue is pumped first. The events
  // stay queued for PollEvents, and the count includes kinds that PollEvents drops.
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void FGameWindow::PollEvents(std::vector<FInputEvent>& Out) {
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) {
    // SDL sends controller button and axis events only for opened controllers, so each is opened
    // as it appears, including those already plugged in at start.
    if (Event.type == SDL_CONTROLLERDEVICEADDED) {
      SDL_GameControllerOpen(Event.cdevice.which);  // kept open for the run; SDL closes it at quit
      continue;
    }
    FInputEvent Converted;
    if (Convert(Event, Converted)) Out.push_back(std::move(Converted));
  }
}

FWindowRect FGameWindow::GetRect() const {
  FWindowRect Rect;
  SDL_GetWindowPosition(Window, &Rect.Left, &Rect.Top);
  SDL_GetWindowSize(Window, &Rect.Width, &Rect.Height);
  return Rect;
}

bool FGameWindow::IsMaximized() const { return (SDL_GetWindowFlags(Window) & SDL_WINDOW_MAXIMIZED) != 0; }
bool FGameWindow::IsMinimized() const { return (SDL_GetWindowFlags(Window) & SDL_WINDOW_MINIMIZED) != 0; }
// The desktop full-screen flag contains this bit, so the test holds for both full-screen modes.
bool FGameWindow::IsFullScreen() const { return (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN) != 0; }
void FGameWindow::Maximize() { SDL_MaximizeWindow(Window); }
void FGameWindow::Move(int Left, int Top) { SDL_SetWindowPosition(Window, Left, Top); }
void FGameWindow::Resize(int Width, int Height) { SDL_SetWindowSize(Window, Width, Height); }
void FGameWindow::SetFullScreen(bool bFullScreen) { SDL_SetWindowFullscreen(Window, bFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

void FGameWindow::Raise() {
  // Raising alone does not bring back a minimized window.
  if (IsMinimized()) SDL_RestoreWindow(Window);
  SDL_RaiseWindow(Window);
}

// This can be larger than the size from GetRect on a high-density display, because the window is
// created with high-DPI support and GetRect uses screen coordinates.
void FGameWindow::GetDrawableSize(int& Width, int& Height) const { SDL_GL_GetDrawableSize(Window, &Width, &Height); }
