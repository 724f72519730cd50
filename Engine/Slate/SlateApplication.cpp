/*
 * Draws the widget tree once per frame and routes input against what that frame painted.
 * DrawWindow lays out and paints the viewport's root and hands HitEntries to the painting; hit
 * tests, focus redirection and navigation all read that list, so they know only what the last
 * frame showed. Loop events enter at HandleLoopEvent, become Process* calls and travel along a
 * leaf-to-root path until a widget's reply is handled, after which the reply may move capture and
 * focus. Captor, Focused and Hovered are weak pointers, locked at each use, so a widget may die
 * between events. Create has to come before Get.
 */
#include "Slate/SlateApplication.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Loop/EngineLoop.h"
#include "Loop/InputEvent.h"
#include "Slate/SlateDrawer.h"

namespace {
// A function-local static, made on first use. It holds null before Create and again after
// Shutdown.
std::unique_ptr<FSlateApplication>& Instance() {
  static std::unique_ptr<FSlateApplication> App;
  return App;
}
}  // namespace

// Repeated calls return the application that already exists. The constructor is private, so
// make_unique could not reach it and plain new is used.
FSlateApplication& FSlateApplication::Create() {
  if (!Instance()) Instance().reset(new FSlateApplication());
  return *Instance();
}

bool FSlateApplication::IsInitialized() { return Instance() != nullptr; }
// Dereferences without a check, so it may be called only between Create and Shutdown. Code that
// can run outside that span asks IsInitialized first, as the loop listener does.
FSlateApplication& FSlateApplication::Get() { return *Instance(); }

void FSlateApplication::Shutdown() {
  // The pointer is cleared before the application is destroyed, so widgets released with it
  // see no application rather than a half-destroyed one.
  Instance().reset();
}

// Instance() is still null while this runs, so nothing built here can reach the application
// through Get.
FSlateApplication::FSlateApplication() : Viewport(std::make_unique<FGameViewportClient>()) {}
FSlateApplication::~FSlateApplication() {
  // The pointer is given back to the desktop with the interface.
  if (bSdlMouseLocked && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetRelativeMouseMode(SDL_FALSE);
}

// Sizes below 1 become 1, so a window reported as 0 by 0 is laid out and painted as 1 by 1. The
// image takes the new size at the next DrawWindow.
void FSlateApplication::SetWindowSize(int32_t Width, int32_t Height) {
  WindowWidth = std::max(1, Width);
  WindowHeight = std::max(1, Height);
}

void FSlateApplication::Tick(float DeltaSeconds) {
  // A negative step counts as zero, so the clock does not run backwards; double-click timing
  // subtracts two of its readings.
  DeltaTime = std::max(0.0f, DeltaSeconds);
  CurrentTime += DeltaTime;
  DrawWindow();
}

void FSlateApplication::DrawWindow() {
  // Advanced before anything is painted, so the whole frame is painted under the new number.
  ++SWidget::CurrentPaintFrame();
  Image.Resize(WindowWidth, WindowHeight);
  // A copy of the pointer, which keeps the root alive until the frame is done even if a widget
  // changes the viewport while it is painted.
  const std::shared_ptr<SWidget> Root = Viewport->GetWindowRoot();
  Root->SlatePrepass(1.0);
  HitEntries.clear();
  bool bPainted = false;
  {
    // Only what changed since the last frame is painted again.
    FSlateDrawer Drawer(Image, &Masks, &LastDrawn);
    // The drawer lives only inside this block, so its work on Image and LastDrawn has ended before
    // the image is marked and the masks' frame is closed.
    FPaintArgs Args;
    Args.HitTest = &HitEntries;
    Args.CurrentTime = CurrentTime;
    Args.DeltaTime = DeltaTime;
    Root->Paint(Args, FGeometry::MakeRoot(GetWindowSize()), Drawer, FWidgetStyle(), true);
    bPainted = Drawer.Finish();
  }
  // A frame for which Finish returned false leaves the image unmarked.
  if (bPainted) Image.MarkPainted();
  Masks.EndFrame(CurrentTime);
  // A focused widget that is no longer shown loses focus, as it would on leaving the window.
  if (auto F = Focused.lock(); F && !F->WasPainted()) ClearKeyboardFocus(EFocusCause::Cleared);
  // Widgets that moved under a resting pointer become hovered without a mouse move.
  FPointerEvent Synthetic = MakePointer(FKey(), CursorPos, {});
  // Uses the entries just painted. The made-up event has the same current and last position, so it
  // reports no movement.
  UpdateHover(Synthetic);
  // The cursor is picked from Hovered, so hover has to be brought up to date first.
  ApplySdlCursor();
  ApplySdlMouseLock();
}

void FSlateApplication::PaintUnseen(const std::shared_ptr<SWidget>& Widget) {
  if (!Widget) return;
  // Laid out at the window's size and drawn into one pixel: the icons, texts and their masks
  // are made as for the window (into the application's masks, where its first showing finds
  // them), the fills and blurs (which warm nothing) fall outside and cost nothing, and no
  // window-sized picture is made. Without the last frame: the window's picture is untouched.
  FSlateImage Unseen;
  Unseen.Resize(1, 1);
  Widget->SlatePrepass(1.0);
  FSlateDrawer Drawer(Unseen, &Masks);
  FPaintArgs Args;
  // HitTest is not set here: handing over HitEntries would let clicks and navigation find a widget
  // that is not on the window.
  Args.CurrentTime = CurrentTime;
  Args.DeltaTime = DeltaTime;
  Widget->Paint(Args, FGeometry::MakeRoot(GetWindowSize()), Drawer, FWidgetStyle(), true);
  (void)Drawer.Finish();
}

// The leaf comes first and the root last: a button in a panel gives button, panel, root. Bubbling
// walks this forwards, key preview and mouse enter walk it backwards. A null leaf gives an empty
// path. The strong pointers keep the whole chain alive even if a handler takes one of its widgets
// out of the tree.
FSlateApplication::FPath FSlateApplication::PathUpFrom(const std::shared_ptr<SWidget>& Leaf) {
  FPath Path;
  for (auto W = Leaf; W; W = W->GetParentWidget()) Path.push_back(W);
  return Path;
}

// Walks the entries backwards because what was painted later lies on top. The point must be inside
// both the widget's rectangle and its clip: a row from y 90 to 110 clipped at 100 is not hit at
// 105. An entry whose widget has died is passed over and the search goes on beneath it.
std::vector<std::shared_ptr<SWidget>> FSlateApplication::HitTest(const FVector2D& Position) const {
  for (auto It = HitEntries.rbegin(); It != HitEntries.rend(); ++It) {
    if (!It->bHitTestable || !It->Rect.Contains(Position) || !It->Clip.Contains(Position)) continue;
    if (auto W = It->Widget.lock()) return PathUpFrom(W);
  }
  return {};
}

// Takes the last position from CursorPos, so callers build the event before they overwrite
// CursorPos. For a move from (100, 50) to (110, 50) the other order would put (110, 50) in both
// positions.
FPointerEvent FSlateApplication::MakePointer(const FKey& Button, const FVector2D& Position, const FModifierKeysState& Modifiers) const {
  FPointerEvent E;
  E.Modifiers = Modifiers;
  E.ScreenSpacePosition = Position;
  E.LastScreenSpacePosition = CursorPos;
  E.EffectingButton = Button;
  return E;
}

// Offers the event to each widget of the path in turn and stops at the first handled reply.
// Disabled widgets are skipped, but the walk goes on to their parents. LastHandler is cleared
// first so that Consumed cannot judge this event by the handler of an earlier one.
template <class F>
bool FSlateApplication::RouteBubble(const FPath& Path, F&& Handler) {
  LastHandler = nullptr;
  for (const auto& W : Path) {
    if (!W->IsEnabledInHierarchy()) continue;
    FReply Reply = Handler(*W);
    if (Reply.IsEventHandled()) {
      // Kept as a raw pointer because it is only compared with the 3D view's widget and not
      // dereferenced.
      LastHandler = W.get();
      ProcessReply(Reply, W);
      return true;
    }
  }
  return false;
}

// Release runs before capture and clearing before setting, so a reply that asks for both ends with
// the new captor or the new focus.
void FSlateApplication::ProcessReply(const FReply& Reply, const std::shared_ptr<SWidget>&) {
  if (Reply.ShouldReleaseMouse()) ReleaseMouseCapture();
  if (const auto& NewCaptor = Reply.GetMouseCaptor()) {
    auto Old = Captor.lock();
    // A captor that asks again is not told it lost the mouse. For a real change the new captor is
    // stored before the old one is told, so a callback that asks sees the new one.
    if (Old != NewCaptor) {
      Captor = NewCaptor;
      if (Old) Old->OnMouseCaptureLost();
    }
  }
  if (Reply.ShouldClearFocus()) ClearKeyboardFocus(EFocusCause::Cleared);
  if (const auto& Recipient = Reply.GetFocusRecipient()) SetKeyboardFocus(Recipient, Reply.GetFocusCause());
}

bool FSlateApplication::Consumed(bool bHandled) const {
  // With UI-only input an event counts as taken even when no widget handled it, which keeps clicks
  // on empty space from reaching the game.
  if (Mode.Kind == EInputModeKind::UIOnly) return true;
  if (!bHandled) return false;
  // What the 3D view took is the game's, not the interface's.
  return LastHandler != Viewport->GetGameViewportWidget().get();
}

// Captor is emptied before the callback, so a widget that calls this again from OnMouseCaptureLost
// finds nothing left to release.
void FSlateApplication::ReleaseMouseCapture() {
  auto Old = Captor.lock();
  Captor.reset();
  if (Old) Old->OnMouseCaptureLost();
}

// Compares the new path with the stored one and tells only the widgets that differ. Going from
// button, panel, root to label, panel, root, the button leaves and the label enters, while the
// panel and root hear nothing. With the pointer off the captor the path is empty, so everything
// hovered leaves.
void FSlateApplication::UpdateHover(const FPointerEvent& Event) {
  FPath Path;
  if (auto C = Captor.lock()) {
    // While something holds the mouse only it can be hovered, and only when the pointer is over it.
    if (C->GetCachedGeometry().IsUnderLocation(Event.ScreenSpacePosition)) Path = PathUpFrom(C);
  } else {
    Path = HitTest(Event.ScreenSpacePosition);
  }
  // The leavers are collected as strong pointers before the first callback, so the callbacks do
  // not run while Hovered is being walked.
  std::vector<std::shared_ptr<SWidget>> Left;
  for (const auto& Weak : Hovered)
    if (auto W = Weak.lock(); W && std::find(Path.begin(), Path.end(), W) == Path.end()) Left.push_back(W);
  for (const auto& W : Left) {
    W->SetHoveredFlag(false);
    W->OnMouseLeave(Event);
  }
  // Entering runs from the outermost widget inwards.
  for (auto It = Path.rbegin(); It != Path.rend(); ++It)
    if (!(*It)->IsHovered()) {
      (*It)->SetHoveredFlag(true);
      (*It)->OnMouseEnter((*It)->GetCachedGeometry(), Event);
    }
  // Stored leaf first, the order in which GetCurrentCursor looks for the innermost cursor.
  Hovered.clear();
  for (const auto& W : Path) Hovered.push_back(W);
}

bool FSlateApplication::ProcessMouseMoveEvent(const FVector2D& Position, const FModifierKeysState& Modifiers) {
  FPointerEvent E = MakePointer(FKey(), Position, Modifiers);
  CursorPos = Position;
  UpdateHover(E);
  bool bHandled = false;
  // Hover and CursorPos are already updated at this point, so both follow the pointer in game-only
  // input too.
  if (Mode.Kind == EInputModeKind::GameOnly) return false;
  // A captured move goes to the captor alone and does not bubble to its parents; captured presses
  // and releases do bubble.
  if (auto C = Captor.lock()) bHandled = RouteBubble(FPath{C}, [&](SWidget& W) { return W.OnMouseMove(W.GetCachedGeometry(), E); });
  else bHandled = RouteBubble(HitTest(Position), [&](SWidget& W) { return W.OnMouseMove(W.GetCachedGeometry(), E); });
  return Consumed(bHandled);
}

bool FSlateApplication::ProcessMouseButtonDownEvent(const FKey& Button, const FVector2D& Position, const FModifierKeysState& Modifiers) {
  FPointerEvent E = MakePointer(Button, Position, Modifiers);
  CursorPos = Position;
  if (Mode.Kind == EInputModeKind::GameOnly) return false;
  UpdateHover(E);
  // Needs the same button, less than 0.5 seconds and less than 5 units between the presses. The
  // clock moves only in Tick, so two presses handled between the same two ticks are 0 seconds
  // apart.
  const bool bDouble = Button == LastPressButton && CurrentTime - LastPressTime < DoubleClickSeconds &&
                       (Position - LastPressPos).Size() < 5.0;
  LastPressButton = Button;
  LastPressPos = Position;
  // After a double click the time is pushed far into the past so that a third press starts a new
  // pair. With presses at 10.0, 10.3 and 10.5 the second is a double click and the third an
  // ordinary one.
  LastPressTime = bDouble ? -1e9 : CurrentTime;
  const FPath Path = Captor.lock() ? PathUpFrom(Captor.lock()) : HitTest(Position);
  bool bHandled = false;
  if (bDouble) bHandled = RouteBubble(Path, [&](SWidget& W) { return W.OnMouseButtonDoubleClick(W.GetCachedGeometry(), E); });
  // A double click nobody takes is an ordinary press.
  if (!bHandled) bHandled = RouteBubble(Path, [&](SWidget& W) { return W.OnMouseButtonDown(W.GetCachedGeometry(), E); });
  return Consumed(bHandled);
}

bool FSlateApplication::ProcessMouseButtonUpEvent(const FKey& Button, const FVector2D& Position, const FModifierKeysState& Modifiers) {
  FPointerEvent E = MakePointer(Button, Position, Modifiers);
  CursorPos = Position;
  if (Mode.Kind == EInputModeKind::GameOnly) return false;
  const FPath Path = Captor.lock() ? PathUpFrom(Captor.lock()) : HitTest(Position);
  const bool bHandled = RouteBubble(Path, [&](SWidget& W) { return W.OnMouseButtonUp(W.GetCachedGeometry(), E); });
  // Hover is updated after the handlers, since one of them may have released the capture. Until
  // then only the captor and its parents could be hovered; now the hit test finds what really lies
  // under the pointer.
  UpdateHover(E);
  return Consumed(bHandled);
}

bool FSlateApplication::ProcessMouseWheelEvent(float Delta, const FVector2D& Position) {
  FPointerEvent E = MakePointer(FKey(), Position, {});
  E.WheelDelta = Delta;
  if (Mode.Kind == EInputModeKind::GameOnly) return false;
  // The wheel goes to what lies under the pointer even while another widget holds the mouse.
  const bool bHandled = RouteBubble(HitTest(Position), [&](SWidget& W) { return W.OnMouseWheel(W.GetCachedGeometry(), E); });
  return Consumed(bHandled);
}

bool FSlateApplication::ProcessKeyDownEvent(const FKeyEvent& Event) {
  if (Mode.Kind == EInputModeKind::GameOnly) return false;
  // With nothing focused the path is empty, so no widget sees the key and only UI-only input keeps
  // it from the game.
  const FPath Path = PathUpFrom(Focused.lock());
  // Preview runs from the outermost widget in, so a layer can take keys before its controls.
  LastHandler = nullptr;
  for (auto It = Path.rbegin(); It != Path.rend(); ++It) {
    FReply Reply = (*It)->OnPreviewKeyDown((*It)->GetCachedGeometry(), Event);
    if (Reply.IsEventHandled()) {
      LastHandler = It->get();
      ProcessReply(Reply, *It);
      return Consumed(true);
    }
  }
  // RouteBubble returns only whether the event was handled, so the handler below copies the
  // direction out of the handled reply.
  EUINavigation Navigation = EUINavigation::Invalid;
  const bool bHandled = RouteBubble(Path, [&](SWidget& W) {
    FReply Reply = W.OnKeyDown(W.GetCachedGeometry(), Event);
    if (Reply.IsEventHandled()) Navigation = Reply.GetNavigation();
    return Reply;
  });
  // Focus moves only after bubbling has ended and the reply's own capture and focus requests are
  // applied, so navigation starts from the focus those left.
  if (Navigation != EUINavigation::Invalid) {
    // What asked to navigate keeps the key even when focus has nowhere to go.
    const bool bViewHandled = !Consumed(true);
    TryNavigate(Navigation, Event);
    return !bViewHandled || Mode.Kind == EInputModeKind::UIOnly;
  }
  return Consumed(bHandled);
}

// Goes to whatever has the focus now. If the press moved the focus from one widget to another, the
// second one gets the release.
bool FSlateApplication::ProcessKeyUpEvent(const FKeyEvent& Event) {
  if (Mode.Kind == EInputModeKind::GameOnly) return false;
  const bool bHandled = RouteBubble(PathUpFrom(Focused.lock()), [&](SWidget& W) { return W.OnKeyUp(W.GetCachedGeometry(), Event); });
  return Consumed(bHandled);
}

bool FSlateApplication::ProcessKeyCharEvent(const std::string& Utf8Character, const FModifierKeysState& Modifiers) {
  if (Mode.Kind == EInputModeKind::GameOnly) return false;
  FCharacterEvent E;
  E.Modifiers = Modifiers;
  E.Character = Utf8Character;
  const bool bHandled = RouteBubble(PathUpFrom(Focused.lock()), [&](SWidget& W) { return W.OnKeyChar(W.GetCachedGeometry(), E); });
  return Consumed(bHandled);
}

// Only Shift is looked at, and only for Tab: Ctrl+Left still means Left. Any other key gives
// Invalid.
EUINavigation FSlateApplication::GetNavigationDirectionFromKey(const FKeyEvent& Event) const {
  const FKey& K = Event.GetKey();
  if (K == EKeys::Tab) return Event.IsShiftDown() ? EUINavigation::Previous : EUINavigation::Next;
  if (K == EKeys::Left) return EUINavigation::Left;
  if (K == EKeys::Right) return EUINavigation::Right;
  if (K == EKeys::Up) return EUINavigation::Up;
  if (K == EKeys::Down) return EUINavigation::Down;
  return EUINavigation::Invalid;
}

// Answers false, leaving the focus as it was, when Widget is null or has nothing focusable painted
// inside it. That search reads the last frame, so a container added since then yields nothing yet.
// A widget that takes focus itself can be given it before its first paint, but loses it if the
// next frame does not paint it.
bool FSlateApplication::SetKeyboardFocus(const std::shared_ptr<SWidget>& Widget, EFocusCause Cause) {
  if (!Widget) return false;
  std::shared_ptr<SWidget> Target = Widget;
  if (!Target->SupportsKeyboardFocus()) {
    // The first focusable widget painted inside it takes the focus instead.
    Target = nullptr;
    for (const auto& Entry : HitEntries)
      if (auto W = Entry.Widget.lock(); W && Entry.bFocusable && W->IsDescendantOf(Widget.get())) { Target = W; break; }
    if (!Target) return false;
  }
  auto Old = Focused.lock();
  // Set before the early return so that the ring appears even when the focus stays put, as when
  // Tab wraps round to the only candidate after a click had focused it.
  bFocusShown = Cause == EFocusCause::Navigation;
  if (Old == Target) return true;
  // Stored before the callbacks, so a widget asking for the focus inside OnFocusLost already gets
  // the new one.
  Focused = Target;
  if (Old) Old->OnFocusLost(FFocusEvent{Cause});
  // The reply is dropped: a capture or focus change asked for here is not carried out.
  FReply Reply = Target->OnFocusReceived(Target->GetCachedGeometry(), FFocusEvent{Cause});
  (void)Reply;
  return true;
}

void FSlateApplication::ClearKeyboardFocus(EFocusCause Cause) {
  auto Old = Focused.lock();
  Focused.reset();
  bFocusShown = false;
  if (Old) Old->OnFocusLost(FFocusEvent{Cause});
}

namespace {

// A focusable widget inside the navigation's boundary, where it was painted.
struct FNavigationCandidate {
  std::shared_ptr<SWidget> Widget;
  FSlateRect Rect;
};

// The focusable widgets painted inside Boundary and not clipped away, in paint order.
std::vector<FNavigationCandidate> CandidatesInside(const std::vector<FHitTestEntry>& Entries, const std::shared_ptr<SWidget>& Boundary) {
  std::vector<FNavigationCandidate> Candidates;
  for (const auto& Entry : Entries) {
    auto W = Entry.Widget.lock();
    if (!W || !Entry.bFocusable || W == Boundary || !W->IsDescendantOf(Boundary.get())) continue;
    // Drops what is scrolled wholly out of its clip; a widget with any visible part stays.
    if (Entry.Rect.IntersectionWith(Entry.Clip).IsEmpty()) continue;
    // Keeps the full rectangle, not the visible part, so distances to a half-clipped widget are
    // measured from its own centre.
    Candidates.push_back({W, Entry.Rect});
  }
  return Candidates;
}

// Tab and shift-tab: the next or the one before in paint order; past an end only when wrapping.
std::shared_ptr<SWidget> NextInOrder(const std::vector<FNavigationCandidate>& Candidates,
                                     std::vector<FNavigationCandidate>::const_iterator Found, bool bForward, bool bWrap) {
  // Happens when the focused widget is not a candidate, for example because it is clipped away:
  // forward starts at the first, backward at the last. Candidates must not be empty; TryNavigate
  // returns before calling with none.
  if (Found == Candidates.end()) return bForward ? Candidates.front().Widget : Candidates.back().Widget;
  // Signed, because stepping back from the first gives -1.
  const long Index = Found - Candidates.begin() + (bForward ? 1 : -1);
  const long Count = static_cast<long>(Candidates.size());
  if (Index >= 0 && Index < Count) return Candidates[static_cast<size_t>(Index)].Widget;
  // Count is added first because % keeps a negative sign. With 4 candidates, forward from index 3
  // gives (4 + 4) % 4 = 0 and backward from index 0 gives (-1 + 4) % 4 = 3.
  if (bWrap) return Candidates[static_cast<size_t>((Index + Count) % Count)].Widget;
  return nullptr;
}

// Arrows: the nearest widget ahead of From, the distance across the direction weighing double;
// when none is ahead and the boundary wraps, the one nearest the far edge.
std::shared_ptr<SWidget> NearestInDirection(const std::vector<FNavigationCandidate>& Candidates, const std::shared_ptr<SWidget>& Current,
                                            const FSlateRect& From, EUINavigation Direction, bool bWrap) {
  const bool bHorizontal = Direction == EUINavigation::Left || Direction == EUINavigation::Right;
  const bool bPositive = Direction == EUINavigation::Right || Direction == EUINavigation::Down;
  // A candidate is ahead only when it lies wholly past From's edge, with half a unit of tolerance
  // for rounding. With From ending at 100, a neighbour starting at 99.6 is ahead to the right and
  // one starting at 99.4 is not.
  auto Ahead = [&](const FSlateRect& R) {
    switch (Direction) {
      case EUINavigation::Left: return R.Right <= From.Left + 0.5;
      case EUINavigation::Right: return R.Left >= From.Right - 0.5;
      case EUINavigation::Up: return R.Bottom <= From.Top + 0.5;
      default: return R.Top >= From.Bottom - 0.5;
    }
  };
  // Lower is better. Going right from a centre of (50, 50), a centre at (150, 50) scores 100 while
  // one at (110, 90) scores 60 + 2 * 40 = 140, so the one in line wins although the other is
  // nearer.
  auto Score = [&](const FSlateRect& R, bool bWrapped) {
    const FVector2D A = From.GetCenter(), B = R.GetCenter();
    double Primary = bHorizontal ? (bPositive ? B.X - A.X : A.X - B.X) : (bPositive ? B.Y - A.Y : A.Y - B.Y);
    // Wrapping starts again from the far edge: the nearest to that edge wins.
    if (bWrapped) Primary = bHorizontal ? (bPositive ? B.X : -B.X) : (bPositive ? B.Y : -B.Y);
    const double Cross = bHorizontal ? std::abs(B.Y - A.Y) : std::abs(B.X - A.X);
    return Primary + Cross * 2.0;
  };
  std::shared_ptr<SWidget> Next;
  double Best = std::numeric_limits<double>::max();
  // The strict comparison lets the candidate painted first win a tie.
  for (const auto& C : Candidates)
    if (C.Widget != Current && Ahead(C.Rect) && Score(C.Rect, false) < Best) { Best = Score(C.Rect, false); Next = C.Widget; }
  // Best is still at its maximum here, since the first pass chose nothing. This pass takes every
  // other candidate without the ahead test. Wrapping right in one row, centres at x 50 and 200
  // score 50 and 200, so the leftmost wins; wrapping left they score -50 and -200, so the
  // rightmost does.
  if (!Next && bWrap)
    for (const auto& C : Candidates)
      if (C.Widget != Current && Score(C.Rect, true) < Best) { Best = Score(C.Rect, true); Next = C.Widget; }
  return Next;
}

}  // namespace

bool FSlateApplication::TryNavigate(EUINavigation Direction, const FSlateInputEvent& Event) {
  auto Current = Focused.lock();
  // The 3D view is no starting point: while it has the focus, navigation does nothing.
  if (!Current || Current == Viewport->GetGameViewportWidget()) return false;
  FNavigationEvent Nav;
  Nav.Modifiers = Event.Modifiers;
  Nav.Type = Direction;
  // The innermost widget with a rule of its own bounds the move; with none the window does.
  std::shared_ptr<SWidget> Boundary;
  FNavigationReply Rule;
  // The walk begins with the focused widget itself, so its own rule comes before those of its
  // parents.
  for (const auto& W : PathUpFrom(Current)) {
    Rule = W->OnNavigation(W->GetCachedGeometry(), Nav);
    if (Rule.GetBoundaryRule() != EUINavigationRule::Escape) { Boundary = W; break; }
  }
  // An explicit rule without a recipient falls through and acts as a boundary that does not wrap.
  if (Rule.GetBoundaryRule() == EUINavigationRule::Explicit && Rule.FocusRecipient)
    return SetKeyboardFocus(Rule.FocusRecipient, EFocusCause::Navigation);
  if (!Boundary) { Boundary = Viewport->GetWindowRoot(); Rule = FNavigationReply::Stop(); }
  const bool bWrap = Rule.GetBoundaryRule() == EUINavigationRule::Wrap;

  const std::vector<FNavigationCandidate> Candidates = CandidatesInside(HitEntries, Boundary);
  if (Candidates.empty()) return bWrap;
  const auto Found = std::find_if(Candidates.begin(), Candidates.end(), [&](const FNavigationCandidate& C) { return C.Widget == Current; });
  std::shared_ptr<SWidget> Next;
  if (Direction == EUINavigation::Next || Direction == EUINavigation::Previous) {
    Next = NextInOrder(Candidates, Found, Direction == EUINavigation::Next, bWrap);
  } else {
    // A focused widget that is not a candidate still has a place to measure from: its cached
    // geometry.
    const FSlateRect From = Found != Candidates.end() ? Found->Rect : Current->GetCachedGeometry().GetAbsoluteRect();
    Next = NearestInDirection(Candidates, Current, From, Direction, bWrap);
  }
  if (Next) return SetKeyboardFocus(Next, EFocusCause::Navigation);
  return Rule.GetBoundaryRule() != EUINavigationRule::Escape;
}

// Mode is stored before focus moves, so focus callbacks already see the new mode. Game-only input
// sets its focus last and so overrides WidgetToFocus. In the other modes an empty WidgetToFocus
// leaves the focus where it was.
void FSlateApplication::SetInputMode(const FInputMode& InMode) {
  Mode = InMode;
  if (auto W = InMode.WidgetToFocus.lock()) SetKeyboardFocus(W, EFocusCause::SetDirectly);
  if (InMode.Kind == EInputModeKind::GameOnly) SetKeyboardFocus(Viewport->GetGameViewportWidget(), EFocusCause::SetDirectly);
}

EMouseCursor FSlateApplication::GetCurrentCursor() const {
  if (!bShowCursor || Mode.Kind == EInputModeKind::GameOnly) return EMouseCursor::None;
  auto C = Captor.lock();
  if (C && C == Viewport->GetGameViewportWidget() && Mode.bHideCursorDuringCapture) return EMouseCursor::None;
  // A captor without a cursor of its own shows the default; neither its parents nor the hovered
  // widgets are asked.
  if (C) return C->GetCursor().value_or(EMouseCursor::Default);
  // Innermost first, so a child's cursor wins over its parent's.
  for (const auto& Weak : Hovered)
    if (auto W = Weak.lock(); W && W->GetCursor()) return *W->GetCursor();
  return EMouseCursor::Default;
}

bool FSlateApplication::IsMouseLocked() const {
  if (Mode.Kind == EInputModeKind::GameOnly || Mode.MouseLock == EMouseLockMode::LockAlways) return true;
  const auto C = Captor.lock();
  // Capture by any other widget, such as a control being dragged, does not lock the mouse in this
  // mode.
  return Mode.MouseLock == EMouseLockMode::LockOnCapture && C && C == Viewport->GetGameViewportWidget();
}

void FSlateApplication::ApplySdlMouseLock() {
  const bool bLock = IsMouseLocked();
  // SDL is called only on a change. The flag records what SDL accepted, so a failed switch, or one
  // wanted before video is running, is tried again on the next frame.
  if (bLock == bSdlMouseLocked || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  // Relative motion keeps the pointer in the window however far the view is turned; the look
  // reads the motion's deltas, which SDL keeps sending.
  if (SDL_SetRelativeMouseMode(bLock ? SDL_TRUE : SDL_FALSE) == 0) bSdlMouseLocked = bLock;
}

void FSlateApplication::ApplySdlCursor() const {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  const EMouseCursor Cursor = GetCurrentCursor();
  SDL_ShowCursor(Cursor == EMouseCursor::None ? SDL_DISABLE : SDL_ENABLE);
  // Each system cursor is made at its first use and then reused, since this runs every frame.
  static SDL_Cursor* Cache[8] = {};
  SDL_SystemCursor System = SDL_SYSTEM_CURSOR_ARROW;
  switch (Cursor) {
    case EMouseCursor::Hand: System = SDL_SYSTEM_CURSOR_HAND; break;
    case EMouseCursor::TextEditBeam: System = SDL_SYSTEM_CURSOR_IBEAM; break;
    case EMouseCursor::ResizeLeftRight: System = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case EMouseCursor::ResizeUpDown: System = SDL_SYSTEM_CURSOR_SIZENS; break;
    default: break;
  }
  // The mask keeps the index inside the eight slots, so each cursor kind has a slot of its own
  // only while the enum's values stay below 8.
  const int Index = static_cast<int>(Cursor) & 7;
  if (!Cache[Index]) Cache[Index] = SDL_CreateSystemCursor(System);
  if (Cache[Index]) SDL_SetCursor(Cache[Index]);
}

namespace {
// SDL's combined masks cover the left and the right key, so either Shift sets bShift.
FModifierKeysState ModifiersOf(uint16_t Sdl) {
  FModifierKeysState M;
  M.bShift = (Sdl & KMOD_SHIFT) != 0;
  M.bControl = (Sdl & KMOD_CTRL) != 0;
  M.bAlt = (Sdl & KMOD_ALT) != 0;
  return M;
}
}  // namespace

bool FSlateApplication::HandleLoopEvent(const FInputEvent& Event) {
  const FVector2D At{Event.X, Event.Y};
  switch (Event.Kind) {
    case EInputEventKind::KeyDown: {
      const FKey Key = KeyFromSdlKeyCode(Event.KeyCode);
      // A key code without a mapping is not routed at all and answers false.
      return Key.IsValid() && ProcessKeyDownEvent(FKeyEvent(Key, ModifiersOf(Event.Modifiers), Event.bRepeat));
    }
    case EInputEventKind::KeyUp: {
      const FKey Key = KeyFromSdlKeyCode(Event.KeyCode);
      return Key.IsValid() && ProcessKeyUpEvent(FKeyEvent(Key, ModifiersOf(Event.Modifiers)));
    }
    case EInputEventKind::TextInput: return ProcessKeyCharEvent(Event.Text, ModifiersOf(Event.Modifiers));
    case EInputEventKind::MouseMove: return ProcessMouseMoveEvent(At, ModifiersOf(Event.Modifiers));
    case EInputEventKind::MouseButtonDown: return ProcessMouseButtonDownEvent(KeyFromSdlMouseButton(Event.MouseButton), At, ModifiersOf(Event.Modifiers));
    case EInputEventKind::MouseButtonUp: return ProcessMouseButtonUpEvent(KeyFromSdlMouseButton(Event.MouseButton), At, ModifiersOf(Event.Modifiers));
    // Uses the position tracked from the earlier pointer events, not one taken from the wheel
    // event.
    case EInputEventKind::MouseWheel: return ProcessMouseWheelEvent(static_cast<float>(Event.DeltaY), CursorPos);
    // The button's release may go to another window, so the capture is dropped here. The answer is
    // false so that later listeners hear of the loss too.
    case EInputEventKind::FocusLost: ReleaseMouseCapture(); return false;
    default: return false;
  }
}

// The listener looks the application up at each event instead of holding a pointer to it, so one
// still registered after Shutdown just answers false.
FDelegateHandle FSlateApplication::RegisterWithLoop(FEngineLoop& Loop) {
  return Loop.AddInputListener(0, [](const FInputEvent& Event) {
    return FSlateApplication::IsInitialized() && FSlateApplication::Get().HandleLoopEvent(Event);
  });
}
