#pragma once
// The whole application in this process, headless, against a real test platform on loopback:
// a private home whose layered Game.ini points the application at the platform (and at a
// second one playing the development server), the engine loop stepped frame by frame, and the
// interface driven by input injected into the loop on the widgets a person would use, found by
// their type and their text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Loop/EngineLoop.h"
#include "Loop/InputEvent.h"
#include "TestHome.h"
#include "TestPlatform.h"
#include "World/GameEngine.h"

class ALumivaleGameMode;
class ULumivaleGameInstance;
class ULumivalePlatform;
class SWidget;
class FRecordingUrlOpener;
class FSceneViewport;

class FAppHarness {
 public:
  FAppHarness();
  ~FAppHarness();
  FAppHarness(const FAppHarness&) = delete;
  FAppHarness& operator=(const FAppHarness&) = delete;

  FTestPlatform& Platform() { return *Main; }
  FTestPlatform& DevelopmentPlatform() { return *Development; }
  int PlatformPort() const { return MainPort; }
  FTestHome& Home() { return HomeFolder; }

  // Boots the application as its main does: game instance, world, game mode, the first screen.
  // A first start's quality pick runs its speed test on the thread pool; Start waits for its
  // level (running posted tasks, drawing no frame), so that every test begins at a known level.
  void Start();
  // Before Start: Start leaves the quality pick running, for tests of what happens meanwhile.
  void LeaveQualityPickRunning() { bAwaitQualityPick = false; }
  // Before Start: the application gets a scene viewport of that size, headless, as in a window:
  // the world from the person's eye with the interface over it. Pictures, screenshots and scene
  // captures need it. The world is drawn only in the frames that take a screenshot, because a
  // software renderer needs a good part of a second for a frame of the outdoors; with
  // bDrawWorld it is drawn every frame, for journeys that look at what the frames show (videos,
  // the room's light meter).
  void UseHeadlessView(int32_t Width, int32_t Height, bool bDrawWorld = false);
  // Told after every frame its wall-clock seconds, the part the view's draw took of them (0 when
  // it drew none) and the part the interface's tick and paint took, for the benchmarks that time
  // each frame a person sees.
  std::function<void(double FrameSeconds, double DrawSeconds, double InterfaceSeconds)> OnFrameTimed;
  bool IsExitRequested() const;
  // Ends play the way quitting does (end of play, the game instance's shutdown).
  void Stop();
  // Stop, then Start over the same home: the next run of the application.
  void Restart();
  bool IsRunning() const { return Engine != nullptr; }

  ALumivaleGameMode& Mode() const;
  ULumivaleGameInstance& Instance() const;
  ULumivalePlatform& Client() const;

  // One frame of the loop with a fixed delta.
  void Frame(float DeltaSeconds = 1.0f / 60.0f);
  // Frames until the condition holds; false after that much wall time. Platform answers and
  // parses come from real threads, so waiting is by the wall clock, checked every frame. Frames
  // that draw the world are slow in software, so those journeys pass game time in longer frames.
  bool Until(const std::function<bool()>& Condition, double TimeoutSeconds = 15.0, float DeltaSeconds = 1.0f / 60.0f);
  // Frames whose deltas add up to the seconds, for the application's timers.
  void Advance(double Seconds);

  // The widgets painted in the last frame, in painting order (the last one lies on top).
  std::vector<std::shared_ptr<SWidget>> Shown() const;
  template <class T>
  std::vector<std::shared_ptr<T>> ShownOf() const {
    std::vector<std::shared_ptr<T>> Out;
    for (const auto& Widget : Shown())
      if (auto Typed = std::dynamic_pointer_cast<T>(Widget)) Out.push_back(Typed);
    return Out;
  }
  // The topmost painted text block showing exactly Text, or null.
  std::shared_ptr<SWidget> FindText(const std::string& Text) const;
  bool IsShown(const std::string& Text) const { return FindText(Text) != nullptr; }
  // Every text painted now, for failure messages.
  std::string ShownTexts() const;

  // Input as a person gives it, injected into the engine loop, then one frame. A click lands
  // at the centre of the widget, on whatever lies on top there.
  void Click(const std::shared_ptr<SWidget>& Widget);
  // Takes the widget at its centre, drags it across to that share of its width (beyond its ends
  // too) and lets go, as a person moves a slider.
  void Drag(const std::shared_ptr<SWidget>& Widget, double Share);
  // Clicks the text (so the button around it); fails the test when it is not shown.
  void ClickText(const std::string& Text);
  // Clicks into the field and types the text one character at a time.
  void Type(const std::shared_ptr<SWidget>& Field, const std::string& Text);
  // A key by its SDL key code (13 Return, 27 Escape), pressed and released.
  void PressKey(int32_t KeyCode);
  // Any other event of the window (focus, minimising), then one frame.
  void InjectWindowEvent(EInputEventKind Kind);

  // Addresses the application asked the browser to open, in order.
  std::vector<std::string> OpenedUrls() const;
  // Hands a link over the way a second start does: through the running instance's link socket.
  void HandOverLink(const std::string& Link);

  std::string Journal() const;

  // Where the person is, as the layer stack's base screen says.
  bool OnSignIn() const;
  bool OnModels() const;
  bool OnOverlay() const;
  // The sign-in form is up and no sign-in runs.
  bool FormReady() const;
  bool LoadingUp() const;
  // Types the account into the form and presses the sign-in button.
  void SignInWithPassword(const std::string& Email, const std::string& Password);
  // The sample account, up to its model list with the tiles shown.
  void SignIn();
  // Starts and goes to the model list, signed in or through the demos, and waits for every
  // picture of the list, so that none of its requests is under way when a test begins.
  void ToModelList(bool bSignedIn = true);
  // How many pictures the model list shows: every demo's, and signed in every model's preview.
  int ListPictures(bool bSignedIn = true) {
    const FSampleData& Data = Platform().GetData();
    return static_cast<int>(Data.Demos.size() + (bSignedIn ? Data.Models.size() : 0));
  }
  // Clicks the tile and waits for the model with its overlay.
  void OpenFromList(const std::string& TileText);

 private:
  FTestHome HomeFolder;
  double LastViewDrawSeconds = 0;
  double LastInterfaceSeconds = 0;
  std::unique_ptr<FTestPlatform> Main;
  std::unique_ptr<FTestPlatform> Development;
  int MainPort = 0;
  std::shared_ptr<FRecordingUrlOpener> Opener;
  std::unique_ptr<FEngineLoop> Loop;
  std::unique_ptr<FGameEngine> Engine;
  int32_t ViewWidth = 0, ViewHeight = 0;
  bool bViewDrawsWorld = false;
  bool bAwaitQualityPick = true;
  std::unique_ptr<FSceneViewport> View;
};
