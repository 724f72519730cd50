/*
 * Keeps handlers in the order they were bound, for the player input to walk after it has evaluated
 * the frame's actions. The BindAction forms all end in the same list, and an action and event
 * bound twice are heard twice.
 */
#pragma once
// A pawn's (or controller's) bindings of actions to handlers, per trigger event.
#include <functional>
#include <vector>

#include "Input/InputAction.h"
#include "Input/InputTrigger.h"
#include "World/ActorComponent.h"

class UEnhancedInputComponent : public UActorComponent {
 public:
  using FHandler = std::function<void(const FInputActionValue&)>;
  struct FActionBinding {
    const UInputAction* Action = nullptr;
    ETriggerEvent Event = ETriggerEvent::Triggered;
    FHandler Handler;
  };

  void BindAction(const UInputAction* Action, ETriggerEvent Event, FHandler Handler) {
    Bindings.push_back({Action, Event, std::move(Handler)});
  }
  // A member handler, called only while Object lives.
  template <class T>
  void BindAction(const UInputAction* Action, ETriggerEvent Event, T* Object, void (T::*Method)(const FInputActionValue&)) {
    // The list keeps only a weak reference, so once the object is gone its entry stays and does
    // nothing until ClearActionBindings.
    TWeakObjectPtr<T> Weak(Object);
    BindAction(Action, Event, [Weak, Method](const FInputActionValue& V) {
      if (T* O = Weak.Get()) (O->*Method)(V);
    });
  }
  template <class T>
  void BindAction(const UInputAction* Action, ETriggerEvent Event, T* Object, void (T::*Method)()) {
    TWeakObjectPtr<T> Weak(Object);
    BindAction(Action, Event, [Weak, Method](const FInputActionValue&) {
      if (T* O = Weak.Get()) (O->*Method)();
    });
  }
  // A reference to the live list: binding or clearing while walking it invalidates the iterators.
  const std::vector<FActionBinding>& GetActionBindings() const { return Bindings; }
  void ClearActionBindings() { Bindings.clear(); }

 private:
  std::vector<FActionBinding> Bindings;
};
