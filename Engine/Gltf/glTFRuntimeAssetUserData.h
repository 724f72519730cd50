#pragma once
// Asset user data: an object the loader attaches to each texture it creates (one per entry of
// FglTFRuntimeConfig::AssetUserDataClasses), told once to fill itself. Game thread only.
#include <cstdint>
#include <memory>

#include "Core/Object.h"
#include "Gltf/glTFRuntimeParser.h"

class UglTFRuntimeAssetUserData : public UObject {
 public:
  // Called right after attaching, with the glTF index of what the asset was made from (the
  // texture index for textures). The parser is set during the call; an override that keeps
  // nothing of it should let it go.
  virtual void ReceiveFillAssetUserData_Implementation(int32_t /*Index*/) {}

  // The object this user data was attached to.
  UObject* GetOwningAsset() const { return OwningAsset.Get(); }
  std::shared_ptr<const FglTFRuntimeParser> Parser;

 private:
  friend class UglTFRuntimeAsset;
  TWeakObjectPtr<UObject> OwningAsset;
};
