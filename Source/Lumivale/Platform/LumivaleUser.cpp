#include "Platform/LumivaleUser.h"

std::string FLumivaleUser::DisplayName() const {
  const std::string Joined = FirstName + " " + LastName;
  const auto First = Joined.find_first_not_of(" \t\r\n");
  if (First == std::string::npos) return Email;
  const auto Last = Joined.find_last_not_of(" \t\r\n");
  return Joined.substr(First, Last - First + 1);
}
