// The toolkit inside the engine loop: it hears input first, keeps what the interface takes from
// game input, and paints the image the renderer lays over the view.
#include <gtest/gtest.h>
#include <SDL.h>

#include <vector>

#include "Loop/EngineLoop.h"
#include "Loop/InputEvent.h"
#include "Render/SceneViewport.h"
#include "Slate/SlateApplication.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/Button.h"
#include "Toolkit/LumivaleInterface.h"

namespace {
TEST(InterfaceHookup, TheInterfaceHearsInputFirstAndPaintsTheImage) {
  FEngineLoop Loop;
  FLumivaleInterface::Attach(Loop, nullptr);
  FSlateApplication& App = FSlateApplication::Get();
  App.SetWindowSize(400, 300);
  std::vector<EInputEventKind> GameHeard;
  Loop.AddInputListener(100, [&](const FInputEvent& E) {
    GameHeard.push_back(E.Kind);
    return true;
  });
  Loop.SetDrawHook([](float Delta) { FLumivaleInterface::Paint(Delta, nullptr); });
  int Clicks = 0;
  auto Button = SNew(SButton).OnClicked([&] {
    ++Clicks;
    return FReply::Handled();
  })[SNew(SBox).WidthOverride(50.f).HeightOverride(50.f)];
  auto Layer = SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top)[Button];
  Layer->SetVisibility(EVisibility::SelfHitTestInvisible);
  App.GetGameViewport().AddViewportWidgetContent(Layer, 100);
  EXPECT_EQ(FLumivaleInterface::CurrentImage(), nullptr);
  Loop.Tick(1.0f / 60);
  ASSERT_NE(FLumivaleInterface::CurrentImage(), nullptr);
  EXPECT_EQ(FLumivaleInterface::CurrentImage()->Width, 400);
  EXPECT_EQ(FLumivaleInterface::CurrentImage()->RowBytes, 400 * 4);

  auto Inject = [&](EInputEventKind Kind, double X, double Y) {
    FInputEvent E;
    E.Kind = Kind;
    E.MouseButton = SDL_BUTTON_LEFT;
    E.X = X;
    E.Y = Y;
    Loop.InjectEvent(E);
  };
  // On the button: the interface takes press and release; the game hears only the move.
  Inject(EInputEventKind::MouseMove, 20, 20);
  Inject(EInputEventKind::MouseButtonDown, 20, 20);
  Inject(EInputEventKind::MouseButtonUp, 20, 20);
  Loop.Tick(1.0f / 60);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(GameHeard, (std::vector<EInputEventKind>{EInputEventKind::MouseMove}));
  // On the empty view: the game has it.
  GameHeard.clear();
  Inject(EInputEventKind::MouseButtonDown, 300, 200);
  Inject(EInputEventKind::MouseButtonUp, 300, 200);
  Loop.Tick(1.0f / 60);
  EXPECT_EQ(GameHeard, (std::vector<EInputEventKind>{EInputEventKind::MouseButtonDown, EInputEventKind::MouseButtonUp}));

  FLumivaleInterface::Detach(Loop, nullptr);
  App.GetGameViewport().RemoveAllViewportWidgets();
  FSlateApplication::Shutdown();
}
}  // namespace
