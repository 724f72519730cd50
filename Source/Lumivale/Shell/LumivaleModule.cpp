#include "Shell/LumivaleModule.h"

#include <cstdio>

#include "Platform/NamedMutex.h"
#include "Platform/SessionId.h"
#include "Shell/LumivaleLinks.h"

namespace {
const FModuleRegistrar<FLumivaleModule> Registrar("Lumivale", ELoadingPhase::Default);
}  // namespace

void FLumivaleModule::StartupModule() {
  // The scene's image hook is registered here once the scene loader provides it.
}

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
