/*
 * Keeps the list of registered classes and answers lookups by name and questions of descent,
 * following the Super links that registrars fill in.
 */
#include "Core/Class.h"

#include <algorithm>
#include <cctype>
#include "Core/Utf8.h"

namespace {
std::vector<const UClass*>& Classes() {
  // Being local to the function, the list is built on first use, so registrars in other files can
  // add to it whatever order static initialisers run in.
  static std::vector<const UClass*> All;
  return All;
}

bool SameName(const std::string& A, const std::string& B) { return EqualsIgnoreCaseAscii(A, B); }
}  // namespace

// The root of every object class.
const FClassRegistrar<UObject> ObjectClass("Object", "/Script/CoreUObject");

bool UClass::IsChildOf(const UClass* Other) const {
  for (const UClass* C = this; C; C = C->Super)
    if (C == Other) return true;
  return false;
}

void FClassRegistry::Add(const UClass* Class) {
  auto& All = Classes();
  if (std::find(All.begin(), All.end(), Class) == All.end()) All.push_back(Class);
}

const std::vector<const UClass*>& FClassRegistry::AllClasses() { return Classes(); }

const UClass* FClassRegistry::FindClass(const std::string& Name) {
  for (const UClass* C : Classes())
    if (SameName(C->GetName(), Name) || SameName(C->GetPathName(), Name)) return C;
  return nullptr;
}
