/*
 * Builds the sign-in values from random bytes and a digest, passing any failure on as empty
 * strings so that MakeCodeVerifier never returns half a pair.
 */
#include "Platform/LumivalePkce.h"

#include "Security/Base64.h"
#include "Security/SecureRandom.h"
#include "Security/Sha256.h"

std::string MakeRandomToken(size_t Count) {
  const auto Bytes = FSecureRandom::Bytes(Count);
  if (Bytes.size() != Count || Count == 0) return {};
  return FBase64::Encode(Bytes, EBase64Alphabet::UrlSafe);
}

std::string MakeCodeChallenge(const std::string& Verifier) {
  // The digest covers the verifier's base64 text, not the random bytes behind it.
  const auto Digest = FSha256::Digest(Verifier);
  if (!Digest) return {};
  return FBase64::Encode(Digest->data(), Digest->size(), EBase64Alphabet::UrlSafe);
}

FLumivaleCodePair MakeCodeVerifier() {
  FLumivaleCodePair Pair;
  Pair.Verifier = MakeRandomToken(32);
  if (Pair.Verifier.empty()) return {};
  Pair.Challenge = MakeCodeChallenge(Pair.Verifier);
  if (Pair.Challenge.empty()) return {};
  return Pair;
}
