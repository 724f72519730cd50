#pragma once
// The signed-in person as the platform describes them.
#include <cstdint>
#include <string>

struct FLumivaleUser {
  int64_t Id = 0;
  std::string Email;
  std::string FirstName;
  std::string LastName;
  std::string Language;  // a code as the platform sends it; empty when the profile has none

  // First and last name joined by a space and trimmed; the e-mail when that is empty.
  std::string DisplayName() const;
};
