#pragma once
// The application's identity as the engine needs it. The folder name and the keyring schema are
// what stored settings, journals and sessions are found by: they never change.
#include "Core/ApplicationIdentity.h"

inline FApplicationIdentity LumivaleIdentity() {
  return {.FolderName = "lumivale",
          .KeyringSchema = "com.korvix.Lumivale.Session",
          .FontFamily = "Inter",
          .UserAgent = "LumivaleHttp/1.0",
          .WindowTitle = "Lumivale",
          .ContentDirVariable = "LUMIVALE_CONTENT_DIR"};
}
