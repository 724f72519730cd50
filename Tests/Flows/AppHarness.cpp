/*
 * Runs the application inside the test process and plays its user. The constructor starts two test
 * platforms and writes their addresses into the home's Game.ini; Start then builds the loop, the
 * toolkit, the optional view and the engine, which Stop takes apart again. Frame ticks the loop,
 * and Until and Advance repeat it. Lookups such as FindText read the toolkit's hit-test entries,
 * while the input helpers inject events and run frames to have them handled, so Start has to come
 * first. The journeys from SignInWithPassword to OpenFromList chain these helpers.
 */
#include "AppHarness.h"

#include "PumpUntil.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Config/Config.h"
#include "Loop/InputEvent.h"
#include "Loop/PlatformTime.h"
#include "Slate/SlateApplication.h"
#include "Slate/Widgets/EditableTextBox.h"
#include "Slate/Widgets/TextBlock.h"
#include "Loop/GameThreadTasks.h"
#include "PumpUntil.h"
#include "Platform/LumivalePlatform.h"
#include "Flows/LumivaleApplicationView.h"
#include "Render/RenderContext.h"
#include "Render/SceneViewport.h"
#include "Process/UrlOpener.h"
#include "Scalability/GameUserSettings.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleLinks.h"
#include "Shell/LumivaleStrings.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Toolkit/LumivaleInterface.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivaleSettings.h"
#include "World/World.h"

// Stands in for the browser: remembers what the application asked to open.
class FRecordingUrlOpener : public IUrlOpener {
 public:
  // Reports success without launching anything. Lock covers both the write here and the copy made
  // in Opened, so a caller's list does not change under later calls.
  bool OpenUrl(const std::string& Url) override {
    std::lock_guard Guard(Lock);
    Urls.push_back(Url);
    return true;
  }
  std::vector<std::string> Opened() const {
    std::lock_guard Guard(Lock);
    return Urls;
  }

 private:
  mutable std::mutex Lock;
  std::vector<std::string> Urls;
};

FAppHarness::FAppHarness()
    : Main(std::make_unique<FTestPlatform>()), Development(std::make_unique<FTestPlatform>()), Opener(std::make_shared<FRecordingUrlOpener>()) {
  // Both platforms start before the file is written, because their base URLs go into it; Reload
  // then makes the configuration cache take up the new file.
  EXPECT_TRUE(Main->Start(0));
  EXPECT_TRUE(Development->Start(0));
  MainPort = Main->GetPort();
  // The layered configuration of the saved folder, as a person points the application elsewhere.
  HomeFolder.Write("data/lumivale/Config/Game.ini",
                   "[Lumivale]\nServer=" + Main->GetBaseUrl() + "\nDevelopmentServer=" + Development->GetBaseUrl() + "\n");
  FConfigCache::Get().Reload();
}

FAppHarness::~FAppHarness() {
  // The application ends first, while both platforms are still there to answer it.
  Stop();
  Main->Stop();
  Development->Stop();
}

void FAppHarness::Start() {
  if (Engine) return;
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  Loop = std::make_unique<FEngineLoop>();
  // The interface as the application's window has it: the toolkit hears input first and paints
  // each frame after the world's tick.
  if (!FSlateApplication::IsInitialized()) FSlateApplication::Create();
  FSlateApplication::Get().SetWindowSize(ViewWidth > 0 ? ViewWidth : 1280, ViewHeight > 0 ? ViewHeight : 720);
  FSlateApplication::Get().RegisterWithLoop(*Loop);
  if (ViewWidth > 0) {
    ERenderContextError Error = ERenderContextError::None;
    View = FSceneViewport::Create(FRenderContext::CreateHeadless(Error), {ViewWidth, ViewHeight});
    EXPECT_TRUE(View) << "no headless renderer";
    if (View)
      View->SetInterfaceSource([] { return FLumivaleInterface::CurrentImage(); });
  }
  // Runs inside Loop->Tick. The interface goes first, because the view takes the interface's
  // current image when it draws. The draw time is reset each frame, so a frame without a draw
  // reports 0 and not the time of an earlier one.
  Loop->SetDrawHook([this](float DeltaSeconds) {
    const double InterfaceStart = FPlatformTime::Seconds();
    FSlateApplication::Get().Tick(DeltaSeconds);
    LastInterfaceSeconds = FPlatformTime::Seconds() - InterfaceStart;
    LastViewDrawSeconds = 0;
    if (View && (bViewDrawsWorld || View->IsScreenshotRequested())) {
      const double Start = FPlatformTime::Seconds();
      View->Draw(DeltaSeconds);
      LastViewDrawSeconds = FPlatformTime::Seconds() - Start;
    }
  });
  UGameUserSettings::Get().LoadSettings();
  UGameUserSettings::Get().ApplyNonResolutionSettings();
  Engine = std::make_unique<FGameEngine>();
  Engine->StartFromConfig();
  Loop->SetWorld(Engine->GetWorld());
  if (View) {
    View->SetWorld(Engine->GetWorld());
    View->SetViewSource(FLumivaleApplicationView::PersonView(Engine->GetWorld(), *View));
  }
  // Set on each start, since the client is reached through the new engine's game instance. The
  // opener itself lives as long as the harness, so OpenedUrls also lists addresses from before a
  // Restart.
  Client().SetUrlOpener(Opener);
  // The tasks that came back meanwhile ran without a frame: one frame paints what they did.
  if (bAwaitQualityPick && FLumivaleSettings::IsQualityPickRunning()) {
    EXPECT_TRUE(PumpUntil([] { return !FLumivaleSettings::IsQualityPickRunning(); }, 60.0));
    Frame();
  }
}

void FAppHarness::Stop() {
  if (!Engine) return;
  // The loop and the view let go of the world before the engine is destroyed. Tasks still posted
  // run after that, while the loop and the toolkit exist, so that they do not spill into a next
  // Start. The draw hook, which uses View, is cleared before View goes.
  Loop->SetWorld(nullptr);
  if (View) {
    View->SetViewSource(nullptr);
    View->SetWorld(nullptr);
  }
  Engine->Stop();
  Engine.reset();
  FGameThreadTasks::ProcessUntilIdle();
  Loop->SetDrawHook(nullptr);
  View.reset();
  Loop.reset();
  FSlateApplication::Shutdown();
}

void FAppHarness::UseHeadlessView(int32_t Width, int32_t Height, bool bDrawWorld) {
  // Only stored here and read by Start, so the values also hold for a Restart. A width of 0 means
  // no view and a 1280 by 720 window.
  ViewWidth = Width;
  ViewHeight = Height;
  bViewDrawsWorld = bDrawWorld;
}

bool FAppHarness::IsExitRequested() const { return Loop && Loop->IsExitRequested(); }

void FAppHarness::Restart() {
  Stop();
  Start();
}

ALumivaleGameMode& FAppHarness::Mode() const {
  // Looked up on every call; a reference kept over Stop or Restart would point into the ended run.
  auto* Mode = dynamic_cast<ALumivaleGameMode*>(Engine->GetWorld()->GetAuthGameMode());
  EXPECT_NE(Mode, nullptr);
  return *Mode;
}

ULumivaleGameInstance& FAppHarness::Instance() const {
  auto* Instance = dynamic_cast<ULumivaleGameInstance*>(Engine->GetGameInstance());
  EXPECT_NE(Instance, nullptr);
  return *Instance;
}

ULumivalePlatform& FAppHarness::Client() const { return *Instance().GetPlatformClient(); }

void FAppHarness::Frame(float DeltaSeconds) {
  const double Start = FPlatformTime::Seconds();
  Loop->Tick(DeltaSeconds);
  if (OnFrameTimed) OnFrameTimed(FPlatformTime::Seconds() - Start, LastViewDrawSeconds, LastInterfaceSeconds);
}

bool FAppHarness::Until(const std::function<bool()>& Condition, double TimeoutSeconds, float DeltaSeconds) {
  return StepUntil(Condition, TimeoutSeconds, [this, DeltaSeconds] {
    Frame(DeltaSeconds);
    // Answers come from the HTTP and parse threads; give them the processor between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
}

void FAppHarness::Advance(double Seconds) {
  const float Step = 1.0f / 60.0f;
  // Takes whole steps until their sum reaches Seconds, so it can overshoot: 0.04 takes three
  // frames, about 0.05 seconds. Zero runs none.
  for (double Done = 0; Done < Seconds; Done += Step) Frame(Step);
}

std::vector<std::string> FAppHarness::OpenedUrls() const { return Opener->Opened(); }

void FAppHarness::HandOverLink(const std::string& Link) { EXPECT_TRUE(SendLinkToRunningInstance(Link, "")); }

std::string FAppHarness::Journal() const { return ReadJournal(); }

std::vector<std::shared_ptr<SWidget>> FAppHarness::Shown() const {
  std::vector<std::shared_ptr<SWidget>> Out;
  if (!FSlateApplication::IsInitialized()) return Out;
  // Entries hold weak pointers: a widget gone since the paint is left out, and the returned
  // pointers keep the others alive.
  for (const FHitTestEntry& Entry : FSlateApplication::Get().GetHitTestEntries())
    if (auto Widget = Entry.Widget.lock()) Out.push_back(std::move(Widget));
  return Out;
}

std::shared_ptr<SWidget> FAppHarness::FindText(const std::string& Text) const {
  std::shared_ptr<SWidget> Found;
  // There is no early exit: the last match wins, as later blocks are painted on top.
  for (const auto& Block : ShownOf<STextBlock>())
    if (Block->GetText() == Text) Found = Block;
  return Found;
}

std::string FAppHarness::ShownTexts() const {
  std::string Out;
  for (const auto& Block : ShownOf<STextBlock>())
    if (!Block->GetText().empty()) Out += "[" + Block->GetText() + "] ";
  return Out;
}

void FAppHarness::Click(const std::shared_ptr<SWidget>& Widget) {
  ASSERT_TRUE(Widget);
  // A person's clicks are further apart than a double click; the kit takes a double click as one.
  Frame(static_cast<float>(FSlateApplication::DoubleClickSeconds) + 0.05f);
  // Read after the frame above, which may have moved the widget. At (100, 40) with a size of 80 by
  // 20 the centre is (140, 50).
  const FGeometry& Geometry = Widget->GetCachedGeometry();
  const FVector2D Centre = Geometry.AbsolutePosition + Geometry.GetAbsoluteSize() * 0.5;
  // A click outside the window reaches nothing, so a test would go on as if it had.
  const FVector2D Window = FSlateApplication::Get().GetWindowSize();
  ASSERT_TRUE(Centre.X >= 0 && Centre.Y >= 0 && Centre.X < Window.X && Centre.Y < Window.Y)
      << "the widget's centre " << Centre.X << "," << Centre.Y << " lies outside the " << Window.X << "x" << Window.Y << " window";
  FInputEvent Move;
  Move.Kind = EInputEventKind::MouseMove;
  Move.X = Centre.X;
  Move.Y = Centre.Y;
  FInputEvent Down = Move;
  Down.Kind = EInputEventKind::MouseButtonDown;
  Down.MouseButton = 1;
  FInputEvent Up = Down;
  Up.Kind = EInputEventKind::MouseButtonUp;
  // The move gets a frame of its own, so the pointer already rests on the widget when the press
  // arrives; press and release then share one frame.
  Loop->InjectEvent(Move);
  Frame();
  Loop->InjectEvent(Down);
  Loop->InjectEvent(Up);
  Frame();
}

void FAppHarness::Drag(const std::shared_ptr<SWidget>& Widget, double Share) {
  ASSERT_TRUE(Widget);
  Frame(static_cast<float>(FSlateApplication::DoubleClickSeconds) + 0.05f);
  const FGeometry& Geometry = Widget->GetCachedGeometry();
  const FVector2D Size = Geometry.GetAbsoluteSize();
  FInputEvent Event;
  Event.Kind = EInputEventKind::MouseMove;
  Event.X = Geometry.AbsolutePosition.X + Size.X * 0.5;
  Event.Y = Geometry.AbsolutePosition.Y + Size.Y * 0.5;
  Loop->InjectEvent(Event);
  Frame();
  Event.Kind = EInputEventKind::MouseButtonDown;
  Event.MouseButton = 1;
  Loop->InjectEvent(Event);
  Frame();
  Event.Kind = EInputEventKind::MouseMove;
  // Share counts from the left edge: with the widget at X 100 and 200 wide, a share of 0.75 drags
  // from 200 to 250. Y and the pressed button stay as set above.
  Event.X = Geometry.AbsolutePosition.X + Size.X * Share;
  Loop->InjectEvent(Event);
  Frame();
  Event.Kind = EInputEventKind::MouseButtonUp;
  Loop->InjectEvent(Event);
  Frame();
}

void FAppHarness::ClickText(const std::string& Text) {
  const auto Widget = FindText(Text);
  ASSERT_TRUE(Widget) << "no \"" << Text << "\" among " << ShownTexts();
  Click(Widget);
}

void FAppHarness::Type(const std::shared_ptr<SWidget>& Field, const std::string& Text) {
  Click(Field);
  // Sends one event per byte, so Text has to be ASCII: an accented letter in UTF-8 would arrive as
  // two broken halves.
  for (const char Character : Text) {
    FInputEvent Typed;
    Typed.Kind = EInputEventKind::TextInput;
    Typed.Text = std::string(1, Character);
    Loop->InjectEvent(Typed);
  }
  Frame();
}

void FAppHarness::PressKey(int32_t KeyCode) {
  FInputEvent Down;
  Down.Kind = EInputEventKind::KeyDown;
  Down.KeyCode = KeyCode;
  FInputEvent Up = Down;
  Up.Kind = EInputEventKind::KeyUp;
  Loop->InjectEvent(Down);
  Loop->InjectEvent(Up);
  Frame();
}

void FAppHarness::InjectWindowEvent(EInputEventKind Kind) {
  FInputEvent Event;
  Event.Kind = Kind;
  Loop->InjectEvent(Event);
  Frame();
}

bool FAppHarness::OnSignIn() const {
  const auto& Screen = Mode().GetSignInScreen();
  // The screen may not exist yet, so it is tested before the layers are asked; OnModels and
  // LoadingUp do the same.
  return Screen && Mode().GetLayers()->IsBase(Screen);
}

bool FAppHarness::OnModels() const {
  const auto& Screen = Mode().GetModelsScreen();
  return Screen && Mode().GetLayers()->IsBase(Screen);
}

bool FAppHarness::OnOverlay() const { return Mode().IsOverlayShown(); }

bool FAppHarness::FormReady() const { return OnSignIn() && !Mode().IsSignInBusy(); }

bool FAppHarness::LoadingUp() const {
  const auto& Card = Mode().GetLoadingScreen();
  return Card && Mode().GetLayers()->HasCard(Card);
}

void FAppHarness::SignInWithPassword(const std::string& Email, const std::string& Password) {
  ASSERT_TRUE(Until([&] { return FormReady(); }));
  const auto Screen = Mode().GetSignInScreen();
  Type(Screen->GetUserBox(), Email);
  Type(Screen->GetPasswordBox(), Password);
  ClickText(LocalText("signIn"));
}

void FAppHarness::SignIn() {
  SignInWithPassword(SampleEmail, SamplePassword);
  // Being the base layer does not yet mean that the tiles are painted, so the wait also asks for a
  // model's text.
  ASSERT_TRUE(Until([&] { return OnModels() && IsShown("Garden chair"); })) << ShownTexts();
}

void FAppHarness::ToModelList(bool bSignedIn) {
  Start();
  if (bSignedIn) {
    SignIn();
  } else {
    ASSERT_TRUE(Until([&] { return FormReady(); }));
    ClickText(LocalText("exploreDemos"));
  }
  ASSERT_TRUE(Until([&] { return OnModels() && IsShown(LocalText("demoPavilion")); }));
  const auto Screen = Mode().GetModelsScreen();
  // Compares for equality: with 3 demos and 2 models it waits for 5 pictures signed in and for 3
  // otherwise.
  ASSERT_TRUE(Until([&] { return Screen->CountShownPictures() == ListPictures(bSignedIn); }));
}

void FAppHarness::OpenFromList(const std::string& TileText) {
  ClickText(TileText);
  // The overlay alone does not end the wait: the loading card has to be gone as well.
  ASSERT_TRUE(Until([&] { return OnOverlay() && !LoadingUp(); }, 20.0)) << TileText << "\n" << Journal() << ShownTexts();
}
