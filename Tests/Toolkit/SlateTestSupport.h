#pragma once
// A fresh toolkit application per test, with a window of a given size, and helpers to show a
// tree, run frames and send input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Slate/SlateApplication.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleStyle.h"

class FSlateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSlateApplication::Create();
    App().SetWindowSize(800, 600);
  }
  void TearDown() override {
    App().GetGameViewport().RemoveAllViewportWidgets();
    FSlateApplication::Shutdown();
  }
  static FSlateApplication& App() { return FSlateApplication::Get(); }
  void Show(const std::shared_ptr<SWidget>& W, int32_t Z = 0) {
    App().GetGameViewport().AddViewportWidgetContent(W, Z);
    App().Tick(0.0f);
  }
  void Frame(float Seconds = 0.0f) { App().Tick(Seconds); }
  void Click(const FVector2D& At) {
    App().ProcessMouseMoveEvent(At);
    App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, At);
    App().ProcessMouseButtonUpEvent(EKeys::LeftMouseButton, At);
  }
  bool Key(const FKey& K, FModifierKeysState M = {}) {
    const bool bTaken = App().ProcessKeyDownEvent(FKeyEvent(K, M));
    App().ProcessKeyUpEvent(FKeyEvent(K, M));
    return bTaken;
  }
  static FSlateRect RectOf(const SWidget& W) { return W.GetCachedGeometry().GetAbsoluteRect(); }
  static FVector2D CentreOf(const SWidget& W) { return RectOf(W).GetCenter(); }
  // Content given exactly that area at the window's top-left corner.
  static std::shared_ptr<SWidget> Area(float W, float H, std::shared_ptr<SWidget> Content) {
    return SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top)[SNew(SBox).WidthOverride(W).HeightOverride(H)[std::move(Content)]];
  }
  // Content at its desired size at the window's top-left corner.
  static std::shared_ptr<SWidget> AtCorner(std::shared_ptr<SWidget> Content) {
    return SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top)[std::move(Content)];
  }
  // A leaf of a fixed desired size.
  static std::shared_ptr<SBox> Leaf(float W, float H) { return SNew(SBox).WidthOverride(W).HeightOverride(H); }
  // The widgets of that type painted in the last frame, in painting order.
  template <class T>
  static std::vector<std::shared_ptr<T>> Painted() {
    std::vector<std::shared_ptr<T>> Out;
    for (const FHitTestEntry& Entry : App().GetHitTestEntries())
      if (auto Typed = std::dynamic_pointer_cast<T>(Entry.Widget.lock()); Typed && Typed->WasPainted()) Out.push_back(Typed);
    return Out;
  }
  // The painted text block showing exactly that text, or null.
  static std::shared_ptr<STextBlock> Text(const std::string& Shown) {
    for (const auto& Block : Painted<STextBlock>())
      if (Block->GetText() == Shown) return Block;
    return nullptr;
  }
};

// The same, with the application's style set registered for the kit's widgets.
class FStyledSlateTest : public FSlateTest {
 protected:
  void SetUp() override {
    FSlateTest::SetUp();
    FLumivaleStyle::Initialize();
  }
  void TearDown() override {
    FSlateTest::TearDown();
    FLumivaleStyle::Shutdown();
  }
};

inline ::testing::AssertionResult RectNear(const FSlateRect& Actual, const FSlateRect& Expected, double Tolerance = 0.01) {
  if (std::abs(Actual.Left - Expected.Left) <= Tolerance && std::abs(Actual.Top - Expected.Top) <= Tolerance &&
      std::abs(Actual.Right - Expected.Right) <= Tolerance && std::abs(Actual.Bottom - Expected.Bottom) <= Tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rect (" << Actual.Left << ", " << Actual.Top << ", " << Actual.Right << ", " << Actual.Bottom
                                       << ") expected (" << Expected.Left << ", " << Expected.Top << ", " << Expected.Right << ", "
                                       << Expected.Bottom << ")";
}
