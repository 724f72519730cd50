/*
 * Keeps a process-wide table of modules sorted by phase and then name, so one pass in StartModules
 * makes and starts a phase's modules in a fixed order. Each start takes the next number from a
 * shared counter. ShutdownModules and StartedModules sort by that number, because phases may be
 * started in another order than the table's.
 */
#include "Core/ModuleManager.h"

#include <algorithm>

FModuleManager& FModuleManager::Get() {
  static FModuleManager Manager;
  return Manager;
}

void FModuleManager::RegisterModule(std::string Name, ELoadingPhase Phase, FFactory Factory) {
  // The first registration of a name wins; a later one is dropped even if its phase differs.
  for (const auto& E : Entries)
    if (E.Name == Name) return;
  Entries.push_back({std::move(Name), Phase, std::move(Factory), nullptr, -1});
  // Static initialisers run in an order the linker chooses: keep a fixed one.
  std::stable_sort(Entries.begin(), Entries.end(), [](const FEntry& A, const FEntry& B) {
    return A.Phase != B.Phase ? A.Phase < B.Phase : A.Name < B.Name;
  });
}

void FModuleManager::StartModules(ELoadingPhase Phase) {
  for (auto& E : Entries) {
    // Skipping entries that hold a module makes a repeated call harmless; after ShutdownModules
    // they can start again.
    if (E.Phase != Phase || E.Module) continue;
    E.Module = E.Factory ? E.Factory() : nullptr;
    if (!E.Module) continue;
    E.StartOrder = NextStart++;
    // StartupModule must not register modules: growing or sorting Entries would invalidate this
    // loop.
    E.Module->StartupModule();
  }
}

void FModuleManager::ShutdownModules() {
  std::vector<FEntry*> Started;
  for (auto& E : Entries)
    if (E.Module) Started.push_back(&E);
  std::sort(Started.begin(), Started.end(), [](const FEntry* A, const FEntry* B) { return A->StartOrder > B->StartOrder; });
  for (FEntry* E : Started) {
    E->Module->ShutdownModule();
    E->Module.reset();
    E->StartOrder = -1;
  }
}

IModuleInterface* FModuleManager::FindModule(const std::string& Name) const {
  for (const auto& E : Entries)
    if (E.Name == Name) return E.Module.get();
  return nullptr;
}

std::vector<std::string> FModuleManager::StartedModules() const {
  std::vector<const FEntry*> Started;
  for (const auto& E : Entries)
    if (E.Module) Started.push_back(&E);
  std::sort(Started.begin(), Started.end(), [](const FEntry* A, const FEntry* B) { return A->StartOrder < B->StartOrder; });
  std::vector<std::string> Names;
  for (const FEntry* E : Started) Names.push_back(E->Name);
  return Names;
}
