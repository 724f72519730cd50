#pragma once
// The person's credential store: the desktop's Secret Service (libsecret, default collection,
// one item per account under one schema). The backend is chosen once, by the first operation:
// when no Secret Service answers it, secrets are kept in this process's memory for the rest of the
// run and never written anywhere else. Once the Secret Service has answered, a later failure is a
// failure of that one call (reported as such; the next call tries the service afresh), never a
// move to memory: a forget that went to memory would leave the item in the keyring.
//
// Every operation may block on the session bus: call them off the game thread. Safe from any
// thread, one call at a time is not required.
#include <cstdint>
#include <optional>
#include <string>

enum class ECredentialBackend : uint8_t {
  Unknown,        // no operation has run yet
  SecretService,  // items live in the desktop's keyring
  Memory,         // no Secret Service was reachable: items live until the process ends
};

// What a read found: the secret, nothing stored, or a failure of the store (no secret then).
struct FCredentialRead {
  std::optional<std::string> Secret;
  bool bFailed = false;
};

class FCredentialStore {
 public:
  // Stores the secret of the account, replacing an earlier one; the label is what the
  // desktop's keyring manager shows. False when nothing was stored.
  [[nodiscard]] static bool Write(const std::string& Account, const std::string& Label, const std::string& Secret);
  // The secret of the account, none when there is none, or a failure when it cannot be read.
  [[nodiscard]] static FCredentialRead Read(const std::string& Account);
  // Removes the account's secret; a missing one is no failure. False when the store failed, and
  // then the secret may still be there.
  [[nodiscard]] static bool Delete(const std::string& Account);

  [[nodiscard]] static ECredentialBackend GetBackend();
};
