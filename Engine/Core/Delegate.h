#pragma once
// Multicast events: listeners bind with Add (optionally tied to an object, then skipped once that
// object is gone) and unbind with the handle Add gave. Not thread-safe: each event belongs to one
// thread, normally the game thread.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Core/Object.h"

struct FDelegateHandle {
  uint64_t Id = 0;
  bool IsValid() const { return Id != 0; }
  void Reset() { Id = 0; }
  bool operator==(const FDelegateHandle&) const = default;
};

template <class... Args>
class TMulticastDelegate {
 public:
  using FFunction = std::function<void(Args...)>;

  FDelegateHandle Add(FFunction Function) { return AddBinding(nullptr, std::move(Function), false); }
  // The function runs only while Owner is alive.
  FDelegateHandle AddWeak(const UObject* Owner, FFunction Function) { return AddBinding(Owner, std::move(Function), true); }
  bool Remove(FDelegateHandle Handle) {
    const auto Before = Bindings.size();
    std::erase_if(Bindings, [&](const FBinding& B) { return B.Handle == Handle; });
    return Bindings.size() != Before;
  }
  bool IsBound() const { return !Bindings.empty(); }

  // Calls every listener bound when the broadcast began; listeners may unbind themselves.
  void Broadcast(Args... Values) const {
    const auto Snapshot = Bindings;
    for (const auto& B : Snapshot) {
      if (B.bWeak && !B.Owner.IsValid()) continue;
      if (!StillBound(B.Handle)) continue;
      B.Function(Values...);
    }
  }

 private:
  struct FBinding {
    FDelegateHandle Handle;
    TWeakObjectPtr<UObject> Owner;
    bool bWeak = false;
    FFunction Function;
  };
  FDelegateHandle AddBinding(const UObject* Owner, FFunction Function, bool bWeak) {
    FDelegateHandle Handle{++LastId};
    Bindings.push_back({Handle, TWeakObjectPtr<UObject>(const_cast<UObject*>(Owner)), bWeak, std::move(Function)});
    return Handle;
  }
  bool StillBound(FDelegateHandle Handle) const {
    return std::any_of(Bindings.begin(), Bindings.end(), [&](const FBinding& B) { return B.Handle == Handle; });
  }
  std::vector<FBinding> Bindings;
  uint64_t LastId = 0;
};
