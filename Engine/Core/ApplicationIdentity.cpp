#include "Core/ApplicationIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {
// Never destroyed: threads still ending at exit (a keyring call, a text layout) may read it.
std::optional<FApplicationIdentity>& Held() {
  static auto* Identity = new std::optional<FApplicationIdentity>();
  return *Identity;
}
}  // namespace

void FApplicationIdentity::Set(FApplicationIdentity Identity) { Held() = std::move(Identity); }

const FApplicationIdentity& FApplicationIdentity::Get() {
  if (!Held()) {
    std::fputs("The application did not hand its identity to the engine (FApplicationIdentity::Set) before using it\n", stderr);
    std::abort();
  }
  return *Held();
}
