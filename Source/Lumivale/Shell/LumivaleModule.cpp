#include "Shell/LumivaleModule.h"

#include <cstdio>

#include "Platform/NamedMutex.h"
#include "Scene/LumivaleImageHook.h"
#include "Platform/SessionId.h"
#include "Shell/LumivaleLinks.h"

namespace {
const FModuleRegistrar<FLumivaleModule> Registrar("Lumivale", ELoadingPhase::Default);
}  // namespace

// The engine exists when the primary module starts (the loop is made first): register at once.
void FLumivaleModule::StartupModule() { FLumivaleImageHook::RegisterImageHook(); }

std::string FormatInstanceName(uint32_t SessionId) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "Local\\KORVIX.Lumivale.%u", SessionId);
  return Buffer;
}

EInstanceRole EnsureSingleInstance() {
  const std::string Name = FormatInstanceName(GetCurrentSessionId());
  if (FNamedMutex::AcquireForProcess(Name) != ENamedMutexResult::HeldElsewhere) return EInstanceRole::First;
  // Whatever the hand-off gives, this process ends: the running instance owns the session.
  SendLinkToRunningInstance(FindLinkInArguments(), "");
  return EInstanceRole::Second;
}
