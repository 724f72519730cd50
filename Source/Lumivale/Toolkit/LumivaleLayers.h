#pragma once
// The stack of interface layers over the game viewport: one base screen (full size), panels in
// one column at the bottom right, and modal cards, each its own viewport widget above the rest.
// From what is shown it derives the input mode, the cursor, the keyboard focus and whether the
// 3D world is drawn. A plain object owned by the game mode; screens never touch it.
// Game thread only. Missing viewport, player controller or toolkit application make the steps
// that need them do nothing; asking about a widget that is not in the stack answers false or -1.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Object.h"
#include "Slate/Widget.h"
#include "Toolkit/LumivaleLayerFrame.h"

class ILumivaleScreen;
class SBox;
class SVerticalBox;
class UEnhancedPlayerInput;
class UWorld;

struct FLumivaleLayer {
  std::shared_ptr<SWidget> Content;
  std::shared_ptr<SLumivaleLayerFrame> Frame;  // empty for panels (they sit in the column's frame)
  FSimpleDelegate OnDismiss;
  std::shared_ptr<SWidget> FocusWidget;  // cards only, may be empty
  uint8_t Keep = 0;                      // 0: dropped when the base screen changes
  FLumivaleLayer() = default;
  FLumivaleLayer(FLumivaleLayer&&) = default;
  FLumivaleLayer& operator=(FLumivaleLayer&&) = default;
  FLumivaleLayer(const FLumivaleLayer&) = delete;
  FLumivaleLayer& operator=(const FLumivaleLayer&) = delete;
};

class FLumivaleLayers {
 public:
  static constexpr int32_t BaseZOrder = 100;
  static constexpr int32_t ColumnZOrder = 101;

  explicit FLumivaleLayers(TWeakObjectPtr<UWorld> InWorld);
  ~FLumivaleLayers();
  FLumivaleLayers(const FLumivaleLayers&) = delete;
  FLumivaleLayers& operator=(const FLumivaleLayers&) = delete;

  void SetBaseScreen(std::shared_ptr<SWidget> Screen, std::shared_ptr<ILumivaleScreen> NoticeSink, bool bViewing, FSimpleDelegate OnDismiss);
  // Position -1 is on top; any other is clamped to 0 .. number of panels. Showing a shown panel moves it.
  void ShowPanel(std::shared_ptr<SWidget> Widget, FSimpleDelegate OnDismiss, uint8_t Keep, int32_t Position = -1);
  void PrunePanels(const std::shared_ptr<SWidget>& Widget);
  // Paints a panel where nobody sees it, laid out as the column shows it alone (over a viewed
  // screen, or not), so that what its first showing makes (texts shaped at its width, their
  // masks) is made in a frame chosen for it. Panel should be one shown nowhere.
  static void PaintPanelUnseen(const std::shared_ptr<SWidget>& Panel, bool bViewing);
  int32_t PanelIndex(const std::shared_ptr<SWidget>& Widget) const;
  bool HasPanel(const std::shared_ptr<SWidget>& Widget) const;
  bool HasCard(const std::shared_ptr<SWidget>& Widget) const;
  bool IsBase(const std::shared_ptr<SWidget>& Widget) const;
  void PushCard(std::shared_ptr<SWidget> Widget, FSimpleDelegate OnDismiss, std::shared_ptr<SWidget> FocusWidget, uint8_t Keep,
                std::optional<bool> bFocusNow = std::nullopt);
  void RemoveCard(const std::shared_ptr<SWidget>& Widget);
  bool IsViewingFree() const { return Viewing && Cards.empty(); }
  void DismissTop();
  // Passes the notice to the base screen and writes "Shown: <text>" to the journal (not when empty).
  void ShowNotice(const std::string& Text, bool bFlag);
  void SetGameOnly(bool bWanted);
  std::shared_ptr<SWidget> GetFocusTarget() const;
  void ApplyInputMode();
  void ClearAll();

  // Read-only views (the flows and tests).
  bool IsViewing() const { return Viewing; }
  bool IsGameOnly() const { return GameOnly; }
  size_t NumCards() const { return Cards.size(); }
  size_t NumPanels() const { return Panels.size(); }
  bool HasBase() const { return Base.Content != nullptr; }
  const std::shared_ptr<SLumivaleLayerFrame>& GetBaseFrame() const { return Base.Frame; }
  const std::shared_ptr<SLumivaleLayerFrame>& GetColumnFrame() const { return Column.Frame; }
  std::shared_ptr<SLumivaleLayerFrame> GetCardFrame(const std::shared_ptr<SWidget>& Widget) const;

  // Where the person's input lives (their enhanced input), for handing mapped keys to the view;
  // set by the game mode. Without it mapped keys take their normal way.
  std::function<UEnhancedPlayerInput*()> FindPlayerInput;

 private:
  FLumivaleLayer MakeLayer(std::shared_ptr<SWidget> Content, FSimpleDelegate OnDismiss, uint8_t Keep, int Mode);
  void Rebuild();
  FReply ForwardKeyToView(const FGeometry& Geometry, const FKeyEvent& Event);
  FReply ForwardMappedKeys(const FGeometry& Geometry, const FKeyEvent& Event, bool bLeaveArrows);
  void RemoveFromViewport(const std::shared_ptr<SWidget>& Widget);

  TWeakObjectPtr<UWorld> World;
  FLumivaleLayer Base;
  std::shared_ptr<ILumivaleScreen> NoticeSink;
  bool Viewing = false;
  bool GameOnly = false;
  std::vector<FLumivaleLayer> Cards;
  std::vector<FLumivaleLayer> Panels;
  FLumivaleLayer Column;
  std::shared_ptr<SVerticalBox> ColumnBox;
  std::shared_ptr<SBox> ColumnHolder;
  // Handlers bound into frames hold this weakly, so a frame that outlives the stack does nothing.
  std::shared_ptr<FLumivaleLayers*> Self;
};
