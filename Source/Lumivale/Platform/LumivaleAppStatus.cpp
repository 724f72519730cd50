/*
 * Turns the server's status answer into a value and judges whether it suffices for an
 * installation. A failed or unreadable answer gives an empty status, and missing fields stay empty
 * or zero. CanUpdate then refuses such an incomplete offer.
 */
#include "Platform/LumivaleAppStatus.h"

#include "Platform/LumivaleJsonText.h"
#include "Platform/LumivaleUpdateChecks.h"

bool FLumivaleAppStatus::IsEmpty() const {
  return Update.empty() && Latest.empty() && DownloadUrl.empty() && Sha256.empty() && Size == 0 && Signature.empty() &&
         !Quality;
}

bool FLumivaleAppStatus::CanUpdate() const {
  // A SHA-256 is 32 bytes, so 64 characters in hexadecimal; only the length is tested here.
  return !Latest.empty() && !DownloadUrl.empty() && !Signature.empty() && Sha256.size() == 64 && Size > 0 &&
         ReadSigningKey().size() == 32;
}

void FLumivaleAppStatus::Reset() { *this = FLumivaleAppStatus(); }

FLumivaleAppStatus ParseAppStatus(const FLumivaleResponse& Response) {
  FLumivaleAppStatus Status;
  if (!Response.Ok) return Status;
  const std::optional<FJsonValue> Object = ParseAnswerObject(Response);
  if (!Object) return Status;
  Status.Update = JsonTextOf(*Object, "update").value_or("");
  Status.Latest = JsonTextOf(*Object, "latest").value_or("");
  Status.DownloadUrl = JsonTextOf(*Object, "download_url").value_or("");
  if (const FJsonValue* File = FJson::GetObject(*Object, "file")) {
    Status.Sha256 = JsonTextOf(*File, "sha256").value_or("");
    Status.Size = JsonInt64Of(*File, "size").value_or(0);
    Status.Signature = JsonTextOf(*File, "signature").value_or("");
  }
  // Copied because the pointer leads into Object, which ends with this function.
  if (const FJsonValue* Quality = FJson::GetObject(*Object, "quality"))
    Status.Quality = std::make_shared<const FJsonValue>(*Quality);
  return Status;
}
