#pragma once
// A movie file to play: only its path.
#include <string>

#include "Core/Object.h"

class UFileMediaSource : public UObject {
 public:
  std::string FilePath;
  void SetFilePath(std::string Path) { FilePath = std::move(Path); }
};
