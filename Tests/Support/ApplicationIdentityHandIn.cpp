// Test programs hand the engine the application's identity as the program does at its start: before
// any test runs, so every folder, keyring item and request is named as in the real application.
#include "Shell/LumivaleIdentity.h"

namespace {
const bool bHandedIn = [] {
  FApplicationIdentity::Set(LumivaleIdentity());
  return true;
}();
}  // namespace
