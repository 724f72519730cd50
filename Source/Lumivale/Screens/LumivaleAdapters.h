#pragma once
// Adapters between a screen's construction arguments and the kit's controls, and the weak
// bindings to the game mode: a getter whose object is gone answers its default, a handler whose
// object is gone does nothing. Each keeps only a copy of what it wraps.
#include <functional>
#include <utility>

#include "Core/Object.h"
#include "Slate/Attribute.h"
#include "Slate/Events.h"
#include "Slate/SlateTypes.h"

// A click handler that runs the event (or function) when bound and answers handled.
inline FOnClicked ClickFrom(std::function<void()> Event) {
  return [Event = std::move(Event)] {
    if (Event) Event();
    return FReply::Handled();
  };
}

// An attribute asking the getter every frame.
template <class T>
TAttribute<T> AttributeFrom(std::function<T()> Getter) {
  return Getter ? TAttribute<T>::Create(std::move(Getter)) : TAttribute<T>();
}

// Visible while the flag is true, collapsed otherwise. An unset flag counts as the default.
inline TAttribute<EVisibility> VisibilityFrom(TAttribute<bool> Flag, bool bShownByDefault) {
  return TAttribute<EVisibility>::Create([Flag = std::move(Flag), bShownByDefault] {
    return Flag.Get(bShownByDefault) ? EVisibility::Visible : EVisibility::Collapsed;
  });
}
inline TAttribute<EVisibility> ShownByDefault(TAttribute<bool> Flag) { return VisibilityFrom(std::move(Flag), true); }
inline TAttribute<EVisibility> HiddenByDefault(TAttribute<bool> Flag) { return VisibilityFrom(std::move(Flag), false); }

// A getter of an object held weakly.
template <class T, class R>
std::function<R()> WeakGetter(TWeakObjectPtr<T> Object, R (T::*Method)() const, R Default) {
  return [Object, Method, Default = std::move(Default)] {
    const T* Live = Object.Get();
    return Live ? (Live->*Method)() : Default;
  };
}

// A handler of an object held weakly, with whatever arguments the event passes.
template <class T, class... Args>
std::function<void(Args...)> WeakHandler(TWeakObjectPtr<T> Object, void (T::*Method)(Args...)) {
  return [Object, Method](Args... A) {
    if (T* Live = Object.Get()) (Live->*Method)(A...);
  };
}
