#pragma once
// The random values of a browser sign-in: PKCE with S256 only, and the state. Every value comes
// from the kernel's generator; when it fails the values are empty and the sign-in must not go on.
#include <cstddef>
#include <string>

struct FLumivaleCodePair {
  std::string Verifier;
  std::string Challenge;  // both empty when no random bytes could be drawn
};

// Count random bytes in URL-safe base64 without "="; empty when the generator fails.
std::string MakeRandomToken(size_t Count);
// The S256 challenge of a verifier; empty when the digest fails.
std::string MakeCodeChallenge(const std::string& Verifier);
// A verifier of 32 random bytes (43 characters) with its challenge, whole or both empty.
FLumivaleCodePair MakeCodeVerifier();
