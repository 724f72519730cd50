#pragma once
// Which page a browser sign-in opens on the platform.
#include <cstdint>

enum class ELumivaleSignInVariant : uint8_t {
  Plain,          // the sign-in page
  Google,         // straight on to signing in with Google ("&via=google")
  CreateAccount,  // the account creation ("&via=signup")
};
