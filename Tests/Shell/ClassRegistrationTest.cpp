/*
 * Checks the class registry from outside: the module's classes must be found by their full script
 * path, and following their superclass pointers must give exactly the expected names up to Object.
 * One class is also looked up by its short name and constructed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Class.h"

namespace {

// The chain of base class names from a class to the root, the class first.
std::vector<std::string> Chain(const std::string& Name) {
  // An unknown name gives an empty chain, so a class that is not registered fails the comparison
  // instead of crashing.
  std::vector<std::string> Names;
  for (const UClass* C = FClassRegistry::FindClass(Name); C; C = C->GetSuperClass()) Names.push_back(C->GetName());
  return Names;
}

TEST(ClassRegistrationTest, TheModuleClassesAreRegisteredWithTheirRealBases) {
  struct FCase { const char* Name; std::vector<std::string> Chain; };
  const FCase Cases[] = {
      {"/Script/Lumivale.LumivalePlacedScene", {"LumivalePlacedScene", "glTFRuntimeAssetActorAsync", "Actor", "Object"}},
      {"/Script/Lumivale.LumivaleRealSizePicture", {"LumivaleRealSizePicture", "glTFRuntimeAssetUserData", "Object"}},
      {"/Script/Lumivale.LumivalePlatform", {"LumivalePlatform", "Object"}},
      {"/Script/Lumivale.LumivaleScene", {"LumivaleScene", "Actor", "Object"}},
      {"/Script/Lumivale.LumivaleGameMode", {"LumivaleGameMode", "GameModeBase", "Actor", "Object"}},
      {"/Script/Lumivale.LumivaleGameInstance", {"LumivaleGameInstance", "GameInstance", "Object"}},
      {"/Script/Lumivale.LumivalePerson", {"LumivalePerson", "Character", "Pawn", "Actor", "Object"}},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(Chain(Case.Name), Case.Chain) << Case.Name;
  // Made by name, a class gives an object of itself.
  const UClass* Platform = FClassRegistry::FindClass("LumivalePlatform");
  // Stops the test here on a failed lookup, as the next line dereferences the pointer.
  ASSERT_NE(Platform, nullptr);
  EXPECT_NE(Platform->Construct(nullptr), nullptr);
}

}  // namespace
