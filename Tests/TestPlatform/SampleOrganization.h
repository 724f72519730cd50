#pragma once
// The sample organisation the test platform serves: its people, its drive models and the demos
// whose configurators it exports. The sample account signs in to the organisation; the second
// account belongs to none.
#include <cstdint>
#include <string>
#include <vector>

#include "GlbBuilder.h"

inline constexpr const char* SampleEmail = "sample@lumivale.test";
inline constexpr const char* SamplePassword = "sample-password";
inline constexpr const char* NoCompanyEmail = "alone@lumivale.test";

struct FSampleUser {
  int64_t Id = 0;
  std::string Email;
  std::string Password;
  std::string FirstName;
  std::string LastName;
  std::string Language;
  std::vector<int64_t> Organizations;
};

struct FSampleOrganization {
  int64_t Id = 0;
  std::string Name;
};

struct FSampleModel {
  int64_t Id = 0;
  std::string Name;
  int64_t Updated = 0;
  FGlbModel Shape;
};

struct FSampleDemo {
  std::string Id;
  std::string PluginId;
  std::string Word;
  std::string Picture;  // server path of the tile picture
  std::string Page;
  bool bPageLink = false;
  FGlbModel Shape;
};

struct FSampleData {
  std::vector<FSampleUser> Users;
  std::vector<FSampleOrganization> Organizations;
  std::vector<FSampleModel> Models;  // newest change first
  std::vector<FSampleDemo> Demos;
};

FSampleData MakeSampleData();

// The "demos.json" that lists exactly the demos above, as the application reads it.
std::string MakeDemosJson(const FSampleData& Data);
