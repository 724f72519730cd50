#pragma once
// The application status the platform gives for this version: whether it may still be used,
// the latest version with its signed installer, and an optional recommended graphics quality.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Json/Json.h"
#include "Platform/LumivaleResponse.h"

struct FLumivaleAppStatus {
  std::string Update;       // "update": "required" (this version may no longer be used), "available", ...
  std::string Latest;       // "latest"
  std::string DownloadUrl;  // "download_url": the installer's address
  std::string Sha256;       // "file" -> "sha256": hexadecimal text
  int64_t Size = 0;         // "file" -> "size": bytes
  std::string Signature;    // "file" -> "signature": base64 of the Ed25519 signature of the digest
  std::shared_ptr<const FJsonValue> Quality;  // "quality", as it came; shared, never copied

  // Nothing came: every field empty.
  [[nodiscard]] bool IsEmpty() const;
  // An installer that can be fetched and checked is offered: Latest, DownloadUrl and Signature
  // are set, Sha256 has 64 characters, Size is above 0, and the signing key of
  // "Platform/update.json" decodes to 32 bytes (read at every call).
  [[nodiscard]] bool CanUpdate() const;
  void Reset();
};

// The status of an answer: filled as far as an Ok answer with a JSON object body goes; empty for
// a failed answer or another body. Safe for untrusted answers.
[[nodiscard]] FLumivaleAppStatus ParseAppStatus(const FLumivaleResponse& Response);
