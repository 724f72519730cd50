/*
 * Builds the shown name, trimming the space a missing part leaves.
 */
#include "Platform/LumivaleUser.h"

#include "Core/Utf8.h"

std::string FLumivaleUser::DisplayName() const {
  const std::string Joined = TrimBlanks(FirstName + " " + LastName);
  return Joined.empty() ? Email : Joined;
}
