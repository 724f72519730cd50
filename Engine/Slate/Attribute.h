#pragma once
// A widget property that is either a fixed value or a getter asked every time the widget lays
// out or paints, so a widget shows its owner's state without being told.
#include <functional>
#include <type_traits>
#include <utility>

template <class T>
class TAttribute {
 public:
  using FGetter = std::function<T()>;

  TAttribute() = default;
  TAttribute(const T& InValue) : Value(InValue), bSet(true) {}
  TAttribute(T&& InValue) : Value(std::move(InValue)), bSet(true) {}
  template <class U>
    requires(!std::is_same_v<std::decay_t<U>, TAttribute> && !std::is_same_v<std::decay_t<U>, T> &&
             std::is_constructible_v<T, U> && !std::is_invocable_v<U>)
  TAttribute(U&& InValue) : Value(std::forward<U>(InValue)), bSet(true) {}
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TAttribute> && std::is_invocable_v<F> &&
             std::is_convertible_v<std::invoke_result_t<F>, T>)
  TAttribute(F&& InGetter) : Getter(std::forward<F>(InGetter)), bSet(true) {}

  static TAttribute Create(FGetter InGetter) { TAttribute A; A.Getter = std::move(InGetter); A.bSet = true; return A; }

  // The value now: the getter's answer when bound, else the fixed value (default when unset).
  T Get() const { return Getter ? Getter() : Value; }
  T Get(const T& Default) const { return !bSet ? Default : Get(); }
  bool IsSet() const { return bSet; }
  bool IsBound() const { return static_cast<bool>(Getter); }
  void Set(const T& InValue) { Value = InValue; Getter = nullptr; bSet = true; }
  void Bind(FGetter InGetter) { Getter = std::move(InGetter); bSet = true; }

 private:
  T Value{};
  FGetter Getter;
  bool bSet = false;
};
