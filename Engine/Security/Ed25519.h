#pragma once
// Ed25519 signature checks through OpenSSL (a raw 32-byte public key, a 64-byte signature,
// one-shot verification over the whole message). Safe for untrusted bytes of any length.
#include <cstddef>
#include <cstdint>
#include <vector>

// True only when the key has 32 bytes, the signature 64, and the signature verifies over the message.
[[nodiscard]] bool VerifyEd25519(const std::vector<uint8_t>& PublicKey, const std::vector<uint8_t>& Signature,
                                 const uint8_t* Message, size_t MessageSize);
