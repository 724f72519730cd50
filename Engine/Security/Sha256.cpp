/*
 * Computes a SHA-256 digest over a run of Update calls closed by Final, with bFailed as a one-way
 * state: once it is set, Update returns false and Final returns no value. The static Digest runs
 * the same sequence on a local object.
 */
#include "Security/Sha256.h"

#include <openssl/evp.h>

FSha256::FSha256() : Context(EVP_MD_CTX_new()) {
  bFailed = Context == nullptr || EVP_DigestInit_ex(Context, EVP_sha256(), nullptr) != 1;
}

FSha256::~FSha256() { EVP_MD_CTX_free(Context); }

bool FSha256::Update(const void* Data, size_t Size) {
  if (bFailed) return false;
  // An empty chunk skips the library, so Data may be null when Size is 0.
  if (Size > 0 && EVP_DigestUpdate(Context, Data, Size) != 1) bFailed = true;
  return !bFailed;
}

std::optional<FSha256Digest> FSha256::Final() {
  if (bFailed) return std::nullopt;
  FSha256Digest Out{};
  unsigned int Length = 0;
  bFailed = true;  // a second Final must not reuse the finished context
  if (EVP_DigestFinal_ex(Context, Out.data(), &Length) != 1 || Length != Out.size()) return std::nullopt;
  return Out;
}

std::optional<FSha256Digest> FSha256::Digest(const void* Data, size_t Size) {
  FSha256 Hash;
  if (!Hash.Update(Data, Size)) return std::nullopt;
  return Hash.Final();
}
