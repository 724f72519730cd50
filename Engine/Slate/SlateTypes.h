#pragma once
// Small value types shared by every widget: margins, visibility, alignment, cursors, focus and
// navigation words. Game thread only, like all of the toolkit.
#include <cstdint>

#include "Core/Math.h"

// Left, top, right, bottom in slate units; negative values are allowed and grow the child.
struct FMargin {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr FMargin() = default;
  constexpr FMargin(float Uniform) : Left(Uniform), Top(Uniform), Right(Uniform), Bottom(Uniform) {}
  constexpr FMargin(float Horizontal, float Vertical) : Left(Horizontal), Top(Vertical), Right(Horizontal), Bottom(Vertical) {}
  constexpr FMargin(float L, float T, float R, float B) : Left(L), Top(T), Right(R), Bottom(B) {}
  constexpr float GetTotalSpaceAlong(bool bHorizontal) const { return bHorizontal ? Left + Right : Top + Bottom; }
  constexpr FVector2D GetDesiredSize() const { return {Left + Right, Top + Bottom}; }
  constexpr bool operator==(const FMargin&) const = default;
};

// Visible draws and takes the pointer; Collapsed takes no room; Hidden takes room but draws
// nothing; HitTestInvisible draws but neither it nor its children take the pointer;
// SelfHitTestInvisible draws, lets the pointer through its own area, its children take it.
enum class EVisibility : uint8_t { Visible, Collapsed, Hidden, HitTestInvisible, SelfHitTestInvisible };

inline bool IsVisibleForLayout(EVisibility V) { return V != EVisibility::Collapsed; }
inline bool IsDrawn(EVisibility V) { return V != EVisibility::Collapsed && V != EVisibility::Hidden; }

enum EHorizontalAlignment : uint8_t { HAlign_Fill, HAlign_Left, HAlign_Center, HAlign_Right };
enum EVerticalAlignment : uint8_t { VAlign_Fill, VAlign_Top, VAlign_Center, VAlign_Bottom };

enum class EOrientation : uint8_t { Horizontal, Vertical };

enum class EMouseCursor : uint8_t { None, Default, TextEditBeam, Hand, GrabHand, ResizeLeftRight, ResizeUpDown };

enum class EFocusCause : uint8_t { Mouse, Navigation, SetDirectly, Cleared, WindowActivate };

enum class EUINavigation : uint8_t { Left, Right, Up, Down, Next, Previous, Invalid };

// How navigation behaves at the edge of the widget that answered it.
enum class EUINavigationRule : uint8_t { Escape, Explicit, Wrap, Stop };

// How a scale box fits its child into the area it is given.
enum class EStretch : uint8_t { None, Fill, ScaleToFit, ScaleToFill, UserSpecified };

enum class ETextJustify : uint8_t { Left, Center, Right };

enum class ETextTransformPolicy : uint8_t { None, ToLower, ToUpper };
// What a one-line text does when it is wider than its place: spills past it, or ends in "…".
enum class ETextOverflowPolicy : uint8_t { Clip, Ellipsis };

enum class ETextCommit : uint8_t { Default, OnEnter, OnUserMovedFocus, OnCleared };

enum class EWidgetClipping : uint8_t { Inherit, ClipToBounds };

enum class ECheckBoxState : uint8_t { Unchecked, Checked, Undetermined };

enum class EMouseLockMode : uint8_t { DoNotLock, LockOnCapture, LockAlways };
