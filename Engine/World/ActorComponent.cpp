/*
 * Compares tags by a linear search that ignores ASCII case, and passes world lookup and removal on
 * to the owning actor; without an owner the lookup gives null and removal does nothing.
 */
#include "World/ActorComponent.h"

#include <algorithm>
#include <cctype>

#include "World/Actor.h"
#include "Core/Utf8.h"

bool TagsEqual(const std::string& A, const std::string& B) { return EqualsIgnoreCaseAscii(A, B); }

bool HasTag(const std::vector<std::string>& Tags, const std::string& Tag) {
  return std::any_of(Tags.begin(), Tags.end(), [&](const std::string& T) { return TagsEqual(T, Tag); });
}

UWorld* UActorComponent::GetWorld() const { return Owner ? Owner->GetWorld() : nullptr; }

void UActorComponent::DestroyComponent() {
  if (Owner) Owner->RemoveOwnedComponent(this);
}
