#pragma once
// Modules of the program: each registers itself at static initialisation with a name, a loading
// phase and a function that makes it; the engine starts them phase by phase (PreDefault before the
// game window exists, Default once the loop is initialised), in name order within a phase, and
// shuts them down in reverse.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IModuleInterface {
 public:
  virtual ~IModuleInterface() = default;
  virtual void StartupModule() {}
  virtual void ShutdownModule() {}
  virtual bool IsGameModule() const { return false; }
};

enum class ELoadingPhase { PreDefault, Default };

class FModuleManager {
 public:
  using FFactory = std::function<std::unique_ptr<IModuleInterface>()>;
  static FModuleManager& Get();

  void RegisterModule(std::string Name, ELoadingPhase Phase, FFactory Factory);
  // Makes and starts the modules of Phase not started yet.
  void StartModules(ELoadingPhase Phase);
  void ShutdownModules();
  IModuleInterface* FindModule(const std::string& Name) const;
  // Names of the started modules in start order.
  std::vector<std::string> StartedModules() const;

 private:
  struct FEntry {
    std::string Name;
    ELoadingPhase Phase;
    FFactory Factory;
    std::unique_ptr<IModuleInterface> Module;
    int StartOrder = -1;
  };
  std::vector<FEntry> Entries;
  int NextStart = 0;
};

// A static initialiser that registers module T.
template <class T>
struct FModuleRegistrar {
  FModuleRegistrar(std::string Name, ELoadingPhase Phase) {
    FModuleManager::Get().RegisterModule(std::move(Name), Phase, [] { return std::make_unique<T>(); });
  }
};
