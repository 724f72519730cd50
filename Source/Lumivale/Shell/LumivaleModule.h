#pragma once
// The primary game module "Lumivale" and the start-up guard that keeps one running instance per
// login session.
#include <cstdint>
#include <string>

#include "Core/ModuleManager.h"

class FLumivaleModule : public IModuleInterface {
 public:
  void StartupModule() override;
  bool IsGameModule() const override { return true; }
};

// "Local\KORVIX.Lumivale.<session>", at most 63 characters.
std::string FormatInstanceName(uint32_t SessionId);

enum class EInstanceRole {
  First,   // this process is the running instance (also when the guard could not be made)
  Second,  // another instance runs: its link was handed over and this process should end with 0
};

// Takes the session's instance mutex. In a later instance it hands this process's link (or an
// empty message, which only raises the running window) to the running one and answers Second;
// the caller then ends the process at once with code 0. Called first thing in main, before the
// engine starts (not from a static initialiser, so that tests linking the module are unguarded).
EInstanceRole EnsureSingleInstance();
