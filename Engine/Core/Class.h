#pragma once
// Classes by name: the engine creates the game mode and game instance named in its configuration,
// spawns actors by class and checks classes, so every engine class that is made by name registers
// itself (a static initialiser of its own file) with its script package and its base:
//   static const FClassRegistrar<ALumivaleGameMode, AGameModeBase> Registrar("LumivaleGameMode", "/Script/Lumivale");
// Registration runs before main; lookups afterwards. Names compare ignoring case, with or without
// the package ("LumivaleGameMode" or "/Script/Lumivale.LumivaleGameMode").
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Core/Object.h"

template <class T, class TSuper>
class FClassRegistrar;

class UClass {
 public:
  using FFactory = std::function<std::shared_ptr<UObject>(UObject* Outer)>;

  const std::string& GetName() const { return Name; }
  const std::string& GetPackage() const { return Package; }
  std::string GetPathName() const { return Package + "." + Name; }
  const UClass* GetSuperClass() const { return Super; }
  bool IsChildOf(const UClass* Other) const;
  // A new object of this class with Outer (null when the class cannot be made: an interface base).
  std::shared_ptr<UObject> Construct(UObject* Outer) const { return Factory ? Factory(Outer) : nullptr; }

 private:
  template <class T, class TSuper>
  friend class FClassRegistrar;
  template <class T>
  friend UClass* GetClassSlot();
  std::string Name;
  std::string Package;
  const UClass* Super = nullptr;
  FFactory Factory;
};

// The class object of T, filled by T's registrar (empty name until then).
template <class T>
UClass* GetClassSlot() {
  static UClass Class;
  return &Class;
}
template <class T>
const UClass* StaticClass() {
  return GetClassSlot<T>();
}

class FClassRegistry {
 public:
  static const UClass* FindClass(const std::string& Name);
  // Every registered class in registration order (by package, then as the files registered).
  static const std::vector<const UClass*>& AllClasses();
  static void Add(const UClass* Class);
};

// TSuper is void for a root class.
template <class T, class TSuper = void>
class FClassRegistrar {
 public:
  FClassRegistrar(std::string Name, std::string Package) {
    UClass* Class = GetClassSlot<T>();
    Class->Name = std::move(Name);
    Class->Package = std::move(Package);
    if constexpr (!std::is_void_v<TSuper>) Class->Super = GetClassSlot<TSuper>();
    if constexpr (!std::is_abstract_v<T>) Class->Factory = [](UObject* Outer) -> std::shared_ptr<UObject> { return NewObject<T>(Outer); };
    FClassRegistry::Add(Class);
  }
};
