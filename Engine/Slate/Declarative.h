/*
 * Turns a chained expression into a finished widget. SNew and SAssignNew put a TSlateDecl on the
 * left of <<= and a temporary argument record on the right; the SLATE_ macros generate that
 * record's fields and setters inside a widget class. Because <<= binds more loosely than the dot,
 * [] and +, the whole chain fills the record before the operator runs and creates the widget.
 */
#pragma once
// Declarative construction: SNew(SBox).WidthOverride(24)[ SNew(SImage) ] builds the argument
// record by chained setters, then makes the widget, applies the common arguments and runs its
// Construct. SAssignNew also stores the new widget in a variable.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Slate/Attribute.h"
#include "Slate/SlateTypes.h"

class SWidget;

// The arguments every widget takes.
template <class Derived>
struct TSlateBaseNamedArgs {
  TAttribute<EVisibility> _Visibility{EVisibility::Visible};
  TAttribute<bool> _IsEnabled{true};
  std::optional<EMouseCursor> _Cursor;
  float _RenderOpacity = 1.0f;
  EWidgetClipping _Clipping = EWidgetClipping::Inherit;
  std::string _AccessibleText;

  Derived& Visibility(TAttribute<EVisibility> V) { _Visibility = std::move(V); return Me(); }
  Derived& IsEnabled(TAttribute<bool> V) { _IsEnabled = std::move(V); return Me(); }
  Derived& Cursor(EMouseCursor V) { _Cursor = V; return Me(); }
  Derived& RenderOpacity(float V) { _RenderOpacity = V; return Me(); }
  Derived& Clipping(EWidgetClipping V) { _Clipping = V; return Me(); }
  Derived& AccessibleText(std::string V) { _AccessibleText = std::move(V); return Me(); }

 private:
  // Returning the derived record lets a common setter be followed by one that the widget declares
  // itself.
  Derived& Me() { return static_cast<Derived&>(*this); }
};

// Stops at the constructor's name, so the widget must supply the body after the macro, even an
// empty {}. Defaults for the widget's own fields can go in an initialiser list there; those for
// the common fields go in the body, since they belong to the base.
#define SLATE_BEGIN_ARGS(WidgetType)                                   \
 public:                                                              \
  struct FArguments : public TSlateBaseNamedArgs<FArguments> {        \
    using WidgetArgsType = FArguments;                                \
    FArguments()

#define SLATE_END_ARGS() \
  }                      \
  ;

// An argument left out is value-initialised, so a number starts at 0. A type containing a comma
// needs an alias, because the preprocessor would split it into two macro arguments.
#define SLATE_ARGUMENT(ArgType, ArgName)                                                      \
  ArgType _##ArgName{};                                                                       \
  WidgetArgsType& ArgName(ArgType InArg) { _##ArgName = std::move(InArg); return *this; }

// The setter takes a fixed value or a getter; when it is not called the attribute stays unset,
// which Construct can tell through IsSet.
#define SLATE_ATTRIBUTE(AttrType, AttrName)                                                          \
  TAttribute<AttrType> _##AttrName;                                                                  \
  WidgetArgsType& AttrName(TAttribute<AttrType> InAttr) { _##AttrName = std::move(InAttr); return *this; }

#define SLATE_EVENT(DelegateType, EventName)                                                        \
  DelegateType _##EventName;                                                                        \
  WidgetArgsType& EventName(DelegateType InEvent) { _##EventName = std::move(InEvent); return *this; }

// Use at most once per record, since a second use would define operator[] again. Setting the child
// twice keeps the later one.
#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName)                                                            \
  std::shared_ptr<SWidget> _##SlotName;                                                                          \
  WidgetArgsType& SlotName(std::shared_ptr<SWidget> InChild) { _##SlotName = std::move(InChild); return *this; } \
  WidgetArgsType& operator[](std::shared_ptr<SWidget> InChild) { _##SlotName = std::move(InChild); return *this; }

// Each + appends, so the slots keep the order in which they are written.
#define SLATE_SLOT_ARGUMENT(SlotType, SlotName)                                               \
  std::vector<SlotType> _##SlotName;                                                          \
  WidgetArgsType& operator+(SlotType InSlot) { _##SlotName.push_back(std::move(InSlot)); return *this; }

template <class T, class Target = void>
struct TSlateDecl {
  Target* Assign = nullptr;
  template <class Args>
  std::shared_ptr<T> operator<<=(const Args& InArgs) const {
    std::shared_ptr<T> Widget = std::make_shared<T>();
    Widget->ApplyBaseArguments(InArgs._Visibility, InArgs._IsEnabled, InArgs._Cursor, InArgs._RenderOpacity, InArgs._Clipping,
                               InArgs._AccessibleText);
    // Runs after the common arguments are applied, so what Construct sets itself has the last
    // word.
    Widget->Construct(InArgs);
    // The variable is assigned only after Construct returns, so Construct must not rely on reading
    // it. Target is deduced from the variable, which may be of another type that accepts a
    // shared_ptr<T>, such as a shared pointer to a base class.
    if constexpr (!std::is_void_v<Target>) *Assign = Widget;
    return Widget;
  }
};

template <class T, class Target>
TSlateDecl<T, Target> MakeAssignDecl(Target& Var) { return TSlateDecl<T, Target>{&Var}; }

#define SNew(WidgetType) TSlateDecl<WidgetType>{} <<= WidgetType::FArguments()
#define SAssignNew(Var, WidgetType) MakeAssignDecl<WidgetType>(Var) <<= WidgetType::FArguments()
