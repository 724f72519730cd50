#pragma once
// The person's credential store: the desktop's Secret Service (libsecret, default collection,
// one item per account under one schema). When no Secret Service answers, secrets are kept in
// this process's memory for the rest of the run and never written anywhere else.
//
// Every operation may block on the session bus: call them off the game thread. Safe from any
// thread, one call at a time is not required.
#include <optional>
#include <string>

enum class ECredentialBackend : uint8_t {
  Unknown,        // no operation has run yet
  SecretService,  // items live in the desktop's keyring
  Memory,         // no Secret Service was reachable: items live until the process ends
};

class FCredentialStore {
 public:
  // Stores the secret of the account, replacing an earlier one; the label is what the
  // desktop's keyring manager shows. False when nothing was stored.
  static bool Write(const std::string& Account, const std::string& Label, const std::string& Secret);
  // The secret of the account; none when there is none or it cannot be read.
  static std::optional<std::string> Read(const std::string& Account);
  // Removes the account's secret; a missing one is no failure.
  static void Delete(const std::string& Account);

  static ECredentialBackend GetBackend();
};
