/*
 * Builds the window's widget tree and routes input on the 3D view to the game's handlers. The
 * constructor puts the viewport widget at the bottom of an SWindowRoot; added widgets become
 * layers above it, kept in ascending z-order so that visiting and arranging follow the stacking.
 * The layer methods cast Root back to SWindowRoot, so they depend on the constructor having stored
 * that type.
 */
#include "Slate/GameViewportClient.h"

#include <algorithm>

#include "Slate/SlateApplication.h"

namespace {
// Without an application there is no input mode to ask, so the game gets the input; testing this
// first keeps Get from being called then.
bool GameTakesInput() {
  return !FSlateApplication::IsInitialized() || FSlateApplication::Get().GetInputMode().Kind != EInputModeKind::UIOnly;
}

// The window's root: the 3D view's widget fills it, the layers lie over it by z-order.
class SWindowRoot : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SWindowRoot) {}
  SLATE_END_ARGS()
  void Construct(const FArguments&) {}
  struct FLayer {
    std::shared_ptr<SWidget> Widget;
    int32_t ZOrder;
  };
  std::shared_ptr<SWidget> Bottom;
  std::vector<FLayer> Layers;

  // Visits every layer whatever its visibility, unlike ArrangeChildren. The pointers can be
  // dereferenced unchecked because AddViewportWidgetContent refuses null.
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override {
    if (Bottom) Visit(*Bottom);
    for (const auto& L : Layers) Visit(*L.Widget);
  }
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override {
    if (Bottom) Out.push_back({Bottom, Allotted.MakeChild({0, 0}, Allotted.Size)});
    for (const auto& L : Layers)
      if (IsVisibleForLayout(L.Widget->GetVisibility())) Out.push_back({L.Widget, Allotted.MakeChild({0, 0}, Allotted.Size)});
  }

 protected:
  FVector2D ComputeDesiredSize(double) const override { return {0, 0}; }
};
}  // namespace

FReply SGameViewportWidget::OnKeyDown(const FGeometry&, const FKeyEvent& Event) {
  return GameTakesInput() && OnGameKeyDown ? OnGameKeyDown(Event) : FReply::Unhandled();
}

FReply SGameViewportWidget::OnKeyUp(const FGeometry&, const FKeyEvent& Event) {
  return GameTakesInput() && OnGameKeyUp ? OnGameKeyUp(Event) : FReply::Unhandled();
}

FReply SGameViewportWidget::OnMouseButtonDown(const FGeometry&, const FPointerEvent& Event) {
  if (!GameTakesInput()) return FReply::Unhandled();
  // Pressing on the view gives it the mouse (so a locked, hidden cursor can steer) and the keys.
  FReply Reply = OnGameMouseButtonDown ? OnGameMouseButtonDown(Event) : FReply::Handled();
  // Applied on top of the handler's answer, so a mouse captor or focus recipient the handler chose
  // is replaced by this widget.
  return Reply.CaptureMouse(AsShared()).SetUserFocus(AsShared(), EFocusCause::Mouse);
}

FReply SGameViewportWidget::OnMouseButtonUp(const FGeometry&, const FPointerEvent& Event) {
  FReply Reply = GameTakesInput() && OnGameMouseButtonUp ? OnGameMouseButtonUp(Event) : FReply::Handled();
  // Done in every input mode, so a switch to UIOnly between press and release does not leave the
  // mouse captured.
  if (HasMouseCapture()) Reply.ReleaseMouseCapture();
  return Reply;
}

FGameViewportClient::FGameViewportClient() {
  ViewportWidget = SNew(SGameViewportWidget);
  auto R = SNew(SWindowRoot);
  R->Bottom = ViewportWidget;
  Root = R;
}

FGameViewportClient::~FGameViewportClient() = default;

const std::shared_ptr<SWidget>& FGameViewportClient::GetWindowRoot() const { return Root; }

void FGameViewportClient::AddViewportWidgetContent(const std::shared_ptr<SWidget>& Widget, int32_t ZOrder) {
  if (!Widget) return;
  auto& Layers = static_cast<SWindowRoot&>(*Root).Layers;
  // Removing first turns a repeated add into a move to the new z-order instead of a duplicate. It
  // must precede the search, because erasing would invalidate the iterator.
  RemoveViewportWidgetContent(Widget);
  // upper_bound places a newcomer after its equals: with layers at 0, 5 and 10, another 5 goes to
  // index 2, above the older 5.
  auto At = std::upper_bound(Layers.begin(), Layers.end(), ZOrder, [](int32_t Z, const SWindowRoot::FLayer& L) { return Z < L.ZOrder; });
  Layers.insert(At, {Widget, ZOrder});
}

// A widget that is not a layer, or null, matches nothing and leaves the list as it was.
void FGameViewportClient::RemoveViewportWidgetContent(const std::shared_ptr<SWidget>& Widget) {
  auto& Layers = static_cast<SWindowRoot&>(*Root).Layers;
  Layers.erase(std::remove_if(Layers.begin(), Layers.end(), [&](const SWindowRoot::FLayer& L) { return L.Widget == Widget; }), Layers.end());
}

// The 3D view stays, because it is held in Bottom and not in the layers.
void FGameViewportClient::RemoveAllViewportWidgets() { static_cast<SWindowRoot&>(*Root).Layers.clear(); }

bool FGameViewportClient::HasViewportWidget(const SWidget* Widget) const { return GetZOrder(Widget).has_value(); }

// The viewport widget itself is not a layer, so asking for it gives no value.
std::optional<int32_t> FGameViewportClient::GetZOrder(const SWidget* Widget) const {
  for (const auto& L : static_cast<const SWindowRoot&>(*Root).Layers)
    if (L.Widget.get() == Widget) return L.ZOrder;
  return std::nullopt;
}

size_t FGameViewportClient::NumViewportWidgets() const { return static_cast<const SWindowRoot&>(*Root).Layers.size(); }
