/*
 * Stacks the interface in the viewport and decides who gets keys and mouse. One base screen lies
 * at the bottom, a column of panels stands over it and cards lie on top, each identified by its
 * content widget. Changes edit the lists first; Rebuild then refreshes the column and
 * ApplyInputMode sets focus, cursor and input mode from Viewing, GameOnly and the cards. Escape
 * inside a frame comes back to DismissTop, which runs the top layer's handler and leaves the
 * removal to it.
 */
#include "Toolkit/LumivaleLayers.h"

#include <algorithm>

#include "Input/EnhancedPlayerInput.h"
#include "Screens/LumivaleScreen.h"
#include "Shell/LumivaleJournal.h"
#include "Slate/SlateApplication.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Overlay.h"
#include "Toolkit/LumivaleKit.h"
#include "World/Controller.h"
#include "World/World.h"

namespace {
// Null while there is no toolkit application; callers test it, so the lists can still change
// without anything on screen.
FGameViewportClient* GameViewport() { return FSlateApplication::IsInitialized() ? &FSlateApplication::Get().GetGameViewport() : nullptr; }

// Mode 0: keys stay in the layer. Mode 1: the base screen over a viewed model. Mode 2: the panel column.
enum EFrameMode : int { KeepKeys = 0, ViewedBase = 1, PanelColumn = 2 };

// The panel column stands in the bottom right corner, above the overlay's bar while viewing.
FMargin ColumnPadding(bool bViewing) { return FMargin(0, 0, 16, bViewing ? 110.f : 16.f); }
}  // namespace

// Self is a shared box around this raw pointer. Frames hold it weakly, so a frame that outlives
// this object finds the box gone instead of calling into freed memory.
FLumivaleLayers::FLumivaleLayers(TWeakObjectPtr<UWorld> InWorld) : World(std::move(InWorld)), Self(std::make_shared<FLumivaleLayers*>(this)) {}

FLumivaleLayers::~FLumivaleLayers() {
  ClearAll();
  // From here on the key handlers of frames still held elsewhere do nothing.
  Self.reset();
}

// Accepts null, so frames that were never built can be passed without a check.
void FLumivaleLayers::RemoveFromViewport(const std::shared_ptr<SWidget>& Widget) {
  if (FGameViewportClient* V = GameViewport(); V && Widget) V->RemoveViewportWidgetContent(Widget);
}

// Wraps the content in a frame whose handlers lead back here. It does not touch the viewport or
// the lists; the caller adds the result to both.
FLumivaleLayer FLumivaleLayers::MakeLayer(std::shared_ptr<SWidget> Content, FSimpleDelegate OnDismiss, uint8_t Keep, int Mode) {
  FLumivaleLayer Layer;
  Layer.Content = Content;
  Layer.OnDismiss = std::move(OnDismiss);
  Layer.Keep = Keep;
  std::weak_ptr<FLumivaleLayers*> Weak = Self;
  auto Args = SLumivaleLayerFrame::FArguments().OnEscape([Weak] {
    if (auto S = Weak.lock()) (*S)->DismissTop();
  });
  // Layers that keep their keys get neither handler, so their keys are not handed to the 3D view.
  if (Mode != KeepKeys) {
    const bool bLeaveArrows = Mode == PanelColumn;
    Args.OnKey([Weak](const FGeometry& G, const FKeyEvent& E) {
      auto S = Weak.lock();
      return S ? (*S)->ForwardKeyToView(G, E) : FReply::Unhandled();
    });
    // The preview runs before the focused widget, which matters for keys such as Tab that keyboard
    // navigation would otherwise take.
    Args.OnPreviewKey([Weak, bLeaveArrows](const FGeometry& G, const FKeyEvent& E) {
      auto S = Weak.lock();
      return S ? (*S)->ForwardMappedKeys(G, E, bLeaveArrows) : FReply::Unhandled();
    });
  }
  auto Frame = TSlateDecl<SLumivaleLayerFrame>{} <<= Args[Content];
  Layer.Frame = Frame;
  return Layer;
}

// Replaces the bottom layer and drops the cards and panels whose Keep is 0, without running their
// OnDismiss. A null screen leaves no base. Viewing is set early because the frame mode, the column
// padding and the input mode below all depend on it.
void FLumivaleLayers::SetBaseScreen(std::shared_ptr<SWidget> Screen, std::shared_ptr<ILumivaleScreen> Sink, bool bViewing, FSimpleDelegate OnDismiss) {
  if (Base.Frame) RemoveFromViewport(Base.Frame);
  Base = FLumivaleLayer();
  NoticeSink = std::move(Sink);
  Viewing = bViewing;
  GameOnly = false;
  // Counts down so that erasing does not skip a card: after card 1 of 0 to 2 goes, card 0 is next
  // and has not moved.
  for (size_t I = Cards.size(); I-- > 0;)
    if (Cards[I].Keep == 0) {
      RemoveFromViewport(Cards[I].Frame);
      Cards.erase(Cards.begin() + static_cast<std::ptrdiff_t>(I));
    }
  // Panels have no viewport entry of their own, so erasing them is enough; Rebuild below takes
  // them out of the column.
  Panels.erase(std::remove_if(Panels.begin(), Panels.end(), [](const FLumivaleLayer& P) { return P.Keep == 0; }), Panels.end());
  if (Screen) {
    std::shared_ptr<SWidget> Content = Screen;
    if (!Viewing) Content = SNew(SOverlay) + SOverlay::Slot()[MakeGroundPicture()] + SOverlay::Slot()[Screen];
    Base = MakeLayer(Content, std::move(OnDismiss), 0, Viewing ? ViewedBase : KeepKeys);
    // The layer is known by the screen the caller passed, not by the overlay made around it, or
    // IsBase would not recognise it.
    Base.Content = Screen;
    if (FGameViewportClient* V = GameViewport()) V->AddViewportWidgetContent(Base.Frame, BaseZOrder);
  }
  // The world is skipped only while a screen covers it with the ground picture; with no screen, or
  // while viewing, it is drawn.
  if (FGameViewportClient* V = GameViewport()) V->SetDisableWorldRendering(Base.Content != nullptr && !Viewing);
  Rebuild();
  ApplyInputMode();
}

// A panel that is already shown moves to the new position instead of appearing twice. The input
// mode is left alone, so a new panel does not take the focus.
void FLumivaleLayers::ShowPanel(std::shared_ptr<SWidget> Widget, FSimpleDelegate OnDismiss, uint8_t Keep, int32_t Position) {
  if (!Widget) return;
  Panels.erase(std::remove_if(Panels.begin(), Panels.end(), [&](const FLumivaleLayer& P) { return P.Content == Widget; }), Panels.end());
  FLumivaleLayer Panel;
  Panel.Content = std::move(Widget);
  Panel.OnDismiss = std::move(OnDismiss);
  Panel.Keep = Keep;
  // Counted after the old entry is gone. With three other panels, -1 and 7 both insert at 3, and
  // -5 inserts at 0, the bottom of the column.
  const int32_t Count = static_cast<int32_t>(Panels.size());
  const int32_t At = Position == -1 ? Count : std::clamp(Position, 0, Count);
  Panels.insert(Panels.begin() + At, std::move(Panel));
  Rebuild();
}

void FLumivaleLayers::PrunePanels(const std::shared_ptr<SWidget>& Widget) {
  const size_t Before = Panels.size();
  Panels.erase(std::remove_if(Panels.begin(), Panels.end(), [&](const FLumivaleLayer& P) { return P.Content == Widget; }), Panels.end());
  // Nothing was removed, so the focus is not disturbed.
  if (Panels.size() == Before) return;
  Rebuild();
  ApplyInputMode();
}

// A null widget is never found; -1 stands for absent, which HasPanel relies on.
int32_t FLumivaleLayers::PanelIndex(const std::shared_ptr<SWidget>& Widget) const {
  if (!Widget) return -1;
  for (size_t I = 0; I < Panels.size(); ++I)
    if (Panels[I].Content == Widget) return static_cast<int32_t>(I);
  return -1;
}

bool FLumivaleLayers::HasPanel(const std::shared_ptr<SWidget>& Widget) const { return PanelIndex(Widget) >= 0; }

bool FLumivaleLayers::HasCard(const std::shared_ptr<SWidget>& Widget) const {
  return Widget && std::any_of(Cards.begin(), Cards.end(), [&](const FLumivaleLayer& C) { return C.Content == Widget; });
}

// The null test matters: without a base screen Base.Content is null too, and the two would compare
// equal.
bool FLumivaleLayers::IsBase(const std::shared_ptr<SWidget>& Widget) const { return Widget && Base.Content == Widget; }

std::shared_ptr<SLumivaleLayerFrame> FLumivaleLayers::GetCardFrame(const std::shared_ptr<SWidget>& Widget) const {
  for (const auto& C : Cards)
    if (C.Content == Widget) return C.Frame;
  return nullptr;
}

// Builds the column on the first call and only refills it afterwards, so its frame stays the same
// across changes.
void FLumivaleLayers::Rebuild() {
  if (!Column.Frame) {
    // Its empty area lets the mouse through to the view and the screen below; its panels take clicks.
    ColumnBox = SNew(SVerticalBox).Visibility(EVisibility::SelfHitTestInvisible);
    ColumnHolder = SNew(SBox).Visibility(EVisibility::SelfHitTestInvisible)[ColumnBox];
    auto ColumnOverlay = SNew(SOverlay).Visibility(EVisibility::SelfHitTestInvisible) +
                         SOverlay::Slot().HAlign(HAlign_Right).VAlign(VAlign_Bottom)[ColumnHolder];
    // No dismiss handler here: the panels carry their own, and DismissTop reads them from the
    // list.
    Column = MakeLayer(ColumnOverlay, nullptr, 0, PanelColumn);
    Column.Frame->SetVisibility(EVisibility::SelfHitTestInvisible);
  }
  ColumnBox->ClearChildren();
  // Filled from the last panel down, so panel 0 ends at the bottom. With three panels the order
  // from the top is 2, 1, 0, with a gap of 12 below the first two and none below the last.
  for (size_t I = Panels.size(); I-- > 0;)
    ColumnBox->AddSlot().AutoHeight().HAlign(HAlign_Right).Padding(0, 0, 0, I == 0 ? 0.f : 12.f)[Panels[I].Content];
  ColumnHolder->SetPadding(ColumnPadding(Viewing));
  if (FGameViewportClient* V = GameViewport()) {
    // Taken out first so the frame is never in the viewport twice; an empty column stays out.
    V->RemoveViewportWidgetContent(Column.Frame);
    if (!Panels.empty()) V->AddViewportWidgetContent(Column.Frame, ColumnZOrder);
  }
}

// Paints the panel once in a temporary tree with the column's corner and padding, without adding
// it to the viewport. The viewing state is a parameter, so it can differ from the current one.
void FLumivaleLayers::PaintPanelUnseen(const std::shared_ptr<SWidget>& Panel, bool bViewing) {
  if (!Panel || !FSlateApplication::IsInitialized()) return;
  FSlateApplication::Get().PaintUnseen(SNew(SOverlay) + SOverlay::Slot().HAlign(HAlign_Right).VAlign(VAlign_Bottom)[
    SNew(SBox).Padding(ColumnPadding(bViewing))[SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right)[Panel]]]);
}

void FLumivaleLayers::PushCard(std::shared_ptr<SWidget> Widget, FSimpleDelegate OnDismiss, std::shared_ptr<SWidget> FocusWidget, uint8_t Keep,
                               std::optional<bool> bFocusNow) {
  if (!Widget) return;
  // Settled before ApplyInputMode below moves the focus. The caller's choice wins; otherwise the
  // card shows focus only if focus is showing now.
  bool bShowFocus = false;
  if (bFocusNow) bShowFocus = *bFocusNow;
  else if (FSlateApplication::IsInitialized()) bShowFocus = FSlateApplication::Get().IsFocusShown();
  // A card pushed again is taken out and comes back on top with its new handlers, so a widget has
  // at most one entry.
  for (size_t I = 0; I < Cards.size(); ++I)
    if (Cards[I].Content == Widget) {
      RemoveFromViewport(Cards[I].Frame);
      Cards.erase(Cards.begin() + static_cast<std::ptrdiff_t>(I));
      ApplyInputMode();
      break;
    }
  // A card needs the cursor, so the game-only state ends, and it does not return by itself when
  // the card closes.
  GameOnly = false;
  FLumivaleLayer Card = MakeLayer(Widget, std::move(OnDismiss), Keep, KeepKeys);
  Card.FocusWidget = std::move(FocusWidget);
  auto Frame = Card.Frame;
  Cards.push_back(std::move(Card));
  // The size already counts the new card: the first gets ColumnZOrder + 1, the second + 2, so
  // cards lie above the column and newer ones above older.
  if (FGameViewportClient* V = GameViewport()) V->AddViewportWidgetContent(Frame, ColumnZOrder + static_cast<int32_t>(Cards.size()));
  ApplyInputMode();
  // ApplyInputMode has already focused the target directly; this repeats it as navigation so that
  // the focus is shown to a keyboard user.
  if (bShowFocus && FSlateApplication::IsInitialized())
    if (auto Target = GetFocusTarget()) FSlateApplication::Get().SetKeyboardFocus(Target, EFocusCause::Navigation);
}

// Does not run OnDismiss, so a dismiss handler can call it without coming round again. An unknown
// widget changes nothing.
void FLumivaleLayers::RemoveCard(const std::shared_ptr<SWidget>& Widget) {
  for (size_t I = 0; I < Cards.size(); ++I)
    if (Cards[I].Content == Widget) {
      RemoveFromViewport(Cards[I].Frame);
      Cards.erase(Cards.begin() + static_cast<std::ptrdiff_t>(I));
      ApplyInputMode();
      return;
    }
}

// Picks one layer only: the newest card, else the last panel, else the base. If that layer has no
// handler, nothing happens and the layers below are not asked.
void FLumivaleLayers::DismissTop() {
  FSimpleDelegate Dismiss;
  if (!Cards.empty()) Dismiss = Cards.back().OnDismiss;
  else if (!Panels.empty()) Dismiss = Panels.back().OnDismiss;
  else Dismiss = Base.OnDismiss;
  // A copy: the handler removes the layer that holds the original.
  if (Dismiss) Dismiss();
}

// An empty text still goes to the base screen's sink but is not journalled.
void FLumivaleLayers::ShowNotice(const std::string& Text, bool bFlag) {
  if (NoticeSink) NoticeSink->SetMessage(Text, bFlag);
  if (!Text.empty()) JournalWrite("Shown: " + Text);
}

// The wish is granted only while viewing with no card open: asked for with a card up, it comes out
// false. An unchanged state returns early and leaves the focus where it is.
void FLumivaleLayers::SetGameOnly(bool bWanted) {
  const bool bNew = bWanted && Viewing && Cards.empty();
  if (bNew == GameOnly) return;
  GameOnly = bNew;
  ApplyInputMode();
}

// The top card decides first, through its chosen widget or else its frame; then the base screen,
// then the base frame. The result is null when there is no base, so callers test it.
std::shared_ptr<SWidget> FLumivaleLayers::GetFocusTarget() const {
  if (!Cards.empty()) {
    const FLumivaleLayer& Top = Cards.back();
    return Top.FocusWidget ? Top.FocusWidget : std::static_pointer_cast<SWidget>(Top.Frame);
  }
  if (NoticeSink)
    if (auto Target = NoticeSink->GetFocusTarget()) return Target;
  return Base.Frame;
}

// Derives the whole input state from the current fields, so it can be called after any change.
// Without a world, a player controller or the toolkit it does nothing.
void FLumivaleLayers::ApplyInputMode() {
  UWorld* W = World.Get();
  if (!W || !W->GetFirstPlayerController() || !FSlateApplication::IsInitialized()) return;
  FSlateApplication& App = FSlateApplication::Get();
  // A card, or a screen with no view behind it, takes all input and the game gets none.
  if (!Viewing || !Cards.empty()) {
    FInputModeUIOnly Mode;
    Mode.SetLockMouseToViewportBehavior(EMouseLockMode::DoNotLock);
    const auto Target = GetFocusTarget();
    if (Target) Mode.SetWidgetToFocus(Target);
    App.SetInputMode(Mode);
    App.SetShowMouseCursor(true);
    if (Target) App.SetKeyboardFocus(Target, EFocusCause::SetDirectly);
  } else if (GameOnly) {
    App.SetInputMode(FInputModeGameOnly());
    App.SetShowMouseCursor(false);
  } else {
    // While viewing, the 3D view holds the focus and the interface still takes the mouse; the
    // cursor hides only while the view has captured it, as in a drag.
    FInputModeGameAndUI Mode;
    Mode.SetWidgetToFocus(App.GetGameViewport().GetGameViewportWidget());
    Mode.SetLockMouseToViewportBehavior(EMouseLockMode::LockOnCapture);
    Mode.SetHideCursorDuringCapture(true);
    App.SetInputMode(Mode);
    App.SetShowMouseCursor(true);
  }
}

FReply FLumivaleLayers::ForwardKeyToView(const FGeometry&, const FKeyEvent& Event) {
  if (!Viewing || !Cards.empty() || !FSlateApplication::IsInitialized()) return FReply::Unhandled();
  FSlateApplication& App = FSlateApplication::Get();
  auto View = App.GetGameViewport().GetGameViewportWidget();
  if (!View) return FReply::Unhandled();
  // The focus moves first, so the keys that follow reach the view directly; this one is handed
  // over by hand, with the view's own geometry instead of the frame's.
  App.SetKeyboardFocus(View, EFocusCause::SetDirectly);
  return View->OnKeyDown(View->GetCachedGeometry(), Event);
}

// Sends a mapped key to the view before keyboard navigation can use it. If Tab and Left are both
// mapped, the base screen passes on both, while the panel column passes on Tab and keeps Left for
// its own controls.
FReply FLumivaleLayers::ForwardMappedKeys(const FGeometry& Geometry, const FKeyEvent& Event, bool bLeaveArrows) {
  if (!Viewing || !Cards.empty()) return FReply::Unhandled();
  UWorld* W = World.Get();
  if (!W || !W->GetFirstPlayerController() || !FindPlayerInput) return FReply::Unhandled();
  const UEnhancedPlayerInput* Input = FindPlayerInput();
  if (!Input || !FSlateApplication::IsInitialized()) return FReply::Unhandled();
  for (const auto& Mapping : Input->GetAppliedKeyMappings()) {
    if (!(Mapping.Key == Event.GetKey())) continue;
    const EUINavigation Direction = FSlateApplication::Get().GetNavigationDirectionFromKey(Event);
    const bool bNextOrPrevious = Direction == EUINavigation::Next || Direction == EUINavigation::Previous;
    if (Direction != EUINavigation::Invalid && (bNextOrPrevious || !bLeaveArrows)) return ForwardKeyToView(Geometry, Event);
    // The first mapping of the key settles it. A key that does not navigate goes on to the focused
    // widget, and reaches the view through OnKey if nothing takes it.
    return FReply::Unhandled();
  }
  return FReply::Unhandled();
}

// Empties the stack without running any OnDismiss. The column's frame leaves the viewport but is
// kept for the next Rebuild.
void FLumivaleLayers::ClearAll() {
  for (const auto& C : Cards) RemoveFromViewport(C.Frame);
  // The swap empties the member before the old layers are destroyed, so code run by their
  // destruction finds an empty list.
  std::vector<FLumivaleLayer>().swap(Cards);
  std::vector<FLumivaleLayer>().swap(Panels);
  RemoveFromViewport(Column.Frame);
  RemoveFromViewport(Base.Frame);
  Base = FLumivaleLayer();
  NoticeSink.reset();
  // No base screen covers the world any more, so it has to be drawn again.
  if (FGameViewportClient* V = GameViewport()) V->SetDisableWorldRendering(false);
}
