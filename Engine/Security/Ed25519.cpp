/*
 * Checks one signature with OpenSSL's one-shot verify call; wrong lengths, a failed allocation or
 * setup, and a mismatch all give false.
 */
#include "Security/Ed25519.h"

#include <openssl/evp.h>

bool VerifyEd25519(const std::vector<uint8_t>& PublicKey, const std::vector<uint8_t>& Signature, const uint8_t* Message,
                   size_t MessageSize) {
  if (PublicKey.size() != 32 || Signature.size() != 64) return false;
  EVP_PKEY* Key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, PublicKey.data(), PublicKey.size());
  EVP_MD_CTX* Context = EVP_MD_CTX_new();
  bool bVerified = false;
  // Ed25519 hashes the whole message itself: no digest, no engine.
  if (Key && Context && EVP_DigestVerifyInit(Context, nullptr, nullptr, nullptr, Key) == 1)
    bVerified = EVP_DigestVerify(Context, Signature.data(), Signature.size(), Message, MessageSize) == 1;
  // Both free functions accept null, so this one path also serves when a creation failed.
  EVP_MD_CTX_free(Context);
  EVP_PKEY_free(Key);
  return bVerified;
}
