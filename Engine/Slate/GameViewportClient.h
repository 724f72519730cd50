#pragma once
// The game viewport: the window's root, with the 3D view's widget at the bottom and the
// interface layers over it, each at a z-order (higher lies above; equal ones keep the order
// they were added in). It also holds the flag that tells the renderer to skip the world.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Slate/Widget.h"

// The widget that stands for the 3D view. Keys and mouse that reach it go to the game's input
// handlers (set by the input facility); while the input mode is UI only it takes none.
class SGameViewportWidget : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SGameViewportWidget) {}
  SLATE_END_ARGS()
  void Construct(const FArguments&) {}
  std::function<FReply(const FKeyEvent&)> OnGameKeyDown;
  std::function<FReply(const FKeyEvent&)> OnGameKeyUp;
  std::function<FReply(const FPointerEvent&)> OnGameMouseButtonDown;
  std::function<FReply(const FPointerEvent&)> OnGameMouseButtonUp;

  bool SupportsKeyboardFocus() const override { return true; }
  FReply OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  FReply OnKeyUp(const FGeometry& Geometry, const FKeyEvent& Event) override;
  FReply OnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply OnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) override;
  // Focus never moves out of the 3D view by keyboard navigation; those keys stay the game's.
  FNavigationReply OnNavigation(const FGeometry&, const FNavigationEvent&) override { return FNavigationReply::Stop(); }

 protected:
  FVector2D ComputeDesiredSize(double) const override { return {0, 0}; }
};

class FGameViewportClient {
 public:
  FGameViewportClient();
  ~FGameViewportClient();
  void AddViewportWidgetContent(const std::shared_ptr<SWidget>& Widget, int32_t ZOrder = 0);
  void RemoveViewportWidgetContent(const std::shared_ptr<SWidget>& Widget);
  void RemoveAllViewportWidgets();
  bool HasViewportWidget(const SWidget* Widget) const;
  // Z-order of a widget in the viewport, or nothing.
  std::optional<int32_t> GetZOrder(const SWidget* Widget) const;
  size_t NumViewportWidgets() const;

  // While set the renderer draws no world (a full-window screen covers it).
  void SetDisableWorldRendering(bool bDisable) { bDisableWorldRendering = bDisable; }
  bool GetEnableWorldRendering() const { return !bDisableWorldRendering; }

  const std::shared_ptr<SGameViewportWidget>& GetGameViewportWidget() const { return ViewportWidget; }
  const std::shared_ptr<SWidget>& GetWindowRoot() const;

 private:
  std::shared_ptr<SGameViewportWidget> ViewportWidget;
  std::shared_ptr<SWidget> Root;
  bool bDisableWorldRendering = false;
};
