#pragma once
// The browser's answer to a sign-in, as parsed from a "korvix-lumivale://signed-in" link.
#include <string>

struct FLumivaleSignInReply {
  std::string Code;
  std::string State;
  std::string Iss;
  std::string Error;
};
