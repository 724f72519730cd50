#pragma once
// Engine objects: shared ownership stands in for garbage collection. An owner holds a
// TObjectPtr; everyone else holds a TWeakObjectPtr, which reads null once the object is gone,
// so a callback bound to an object does nothing after it is destroyed.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

class UObject : public std::enable_shared_from_this<UObject> {
 public:
  UObject() = default;
  UObject(const UObject&) = delete;
  UObject& operator=(const UObject&) = delete;
  virtual ~UObject() = default;

  UObject* GetOuter() const { return Outer.lock().get(); }
  const std::string& GetName() const { return Name; }
  void SetName(std::string InName) { Name = std::move(InName); }

  // Marked objects are treated as gone by weak pointers even while something still owns them.
  void MarkAsGarbage() { bMarkedAsGarbage = true; }
  bool IsMarkedAsGarbage() const { return bMarkedAsGarbage; }

 private:
  template <class T, class... Args>
  friend std::shared_ptr<T> NewObject(UObject* Outer, Args&&... args);
  std::weak_ptr<UObject> Outer;
  std::string Name;
  bool bMarkedAsGarbage = false;
};

template <class T>
using TObjectPtr = std::shared_ptr<T>;

// Creates an object owned by the caller, with Outer as the object it belongs to (may be null).
template <class T, class... Args>
std::shared_ptr<T> NewObject(UObject* Outer, Args&&... args) {
  static_assert(std::is_base_of_v<UObject, T>);
  auto Object = std::make_shared<T>(std::forward<Args>(args)...);
  if (Outer) Object->Outer = Outer->weak_from_this();
  return Object;
}

template <class T>
class TWeakObjectPtr {
 public:
  TWeakObjectPtr() = default;
  TWeakObjectPtr(std::nullptr_t) {}
  TWeakObjectPtr(T* Object) { Reset(Object); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TWeakObjectPtr(const std::shared_ptr<U>& Object) { Reset(Object.get()); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.Weak), Raw(Other.Raw) {}

  // The object, or null when it has been destroyed or marked as garbage. Valid for use on the
  // thread that owns the object, until that thread next lets go of it.
  T* Get() const {
    if (Raw == nullptr || Weak.expired()) return nullptr;
    return Raw->IsMarkedAsGarbage() ? nullptr : Raw;
  }
  std::shared_ptr<T> Pin() const { return Get() ? std::shared_ptr<T>(Weak.lock(), Raw) : nullptr; }
  bool IsValid() const { return Get() != nullptr; }
  explicit operator bool() const { return IsValid(); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  bool operator==(const TWeakObjectPtr& O) const { return Raw == O.Raw && !Weak.owner_before(O.Weak) && !O.Weak.owner_before(Weak); }
  bool operator==(const T* O) const { return Get() == O; }
  void Reset(T* Object = nullptr) {
    Raw = Object;
    Weak = Object ? const_cast<UObject*>(static_cast<const UObject*>(Object))->weak_from_this() : std::weak_ptr<UObject>();
  }

 private:
  template <class U>
  friend class TWeakObjectPtr;
  std::weak_ptr<UObject> Weak;
  T* Raw = nullptr;
};

template <class T>
TWeakObjectPtr<T> MakeWeakObjectPtr(T* Object) { return TWeakObjectPtr<T>(Object); }

// True when the pointer names a live object.
inline bool IsValid(const UObject* Object) { return Object != nullptr && !Object->IsMarkedAsGarbage(); }

template <class To, class From>
To* Cast(From* Object) { return dynamic_cast<To*>(Object); }
