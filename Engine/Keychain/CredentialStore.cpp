#include "Keychain/CredentialStore.h"

#include <libsecret/secret.h>

#include <map>
#include <mutex>

namespace {

const SecretSchema* SessionSchema() {
  static const SecretSchema Schema = {
      "com.korvix.Lumivale.Session",
      SECRET_SCHEMA_NONE,
      {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &Schema;
}

std::mutex StoreMutex;
ECredentialBackend StoreBackend = ECredentialBackend::Unknown;  // guarded by StoreMutex
std::map<std::string, std::string> MemoryItems;                 // guarded by StoreMutex

// Decides the backend from the outcome of a Secret Service call: the first failure to reach the
// service moves this run to memory for good, so one run never splits its items between both.
// Answers whether the service call counts.
bool SettleBackend(GError* Error) {
  std::lock_guard Lock(StoreMutex);
  if (Error) {
    g_error_free(Error);
    StoreBackend = ECredentialBackend::Memory;
    return false;
  }
  if (StoreBackend == ECredentialBackend::Unknown) StoreBackend = ECredentialBackend::SecretService;
  return StoreBackend == ECredentialBackend::SecretService;
}

bool UsingMemory() {
  std::lock_guard Lock(StoreMutex);
  return StoreBackend == ECredentialBackend::Memory;
}

}  // namespace

bool FCredentialStore::Write(const std::string& Account, const std::string& Label, const std::string& Secret) {
  if (!UsingMemory()) {
    GError* Error = nullptr;
    const gboolean bStored = secret_password_store_sync(SessionSchema(), SECRET_COLLECTION_DEFAULT, Label.c_str(),
                                                        Secret.c_str(), nullptr, &Error, "server", Account.c_str(),
                                                        nullptr);
    if (SettleBackend(Error)) return bStored;
  }
  std::lock_guard Lock(StoreMutex);
  MemoryItems[Account] = Secret;
  return true;
}

std::optional<std::string> FCredentialStore::Read(const std::string& Account) {
  if (!UsingMemory()) {
    GError* Error = nullptr;
    gchar* Found = secret_password_lookup_sync(SessionSchema(), nullptr, &Error, "server", Account.c_str(), nullptr);
    if (SettleBackend(Error)) {
      if (!Found) return std::nullopt;
      std::string Text(Found);
      secret_password_free(Found);
      return Text;
    }
    if (Found) secret_password_free(Found);
  }
  std::lock_guard Lock(StoreMutex);
  const auto It = MemoryItems.find(Account);
  if (It == MemoryItems.end()) return std::nullopt;
  return It->second;
}

void FCredentialStore::Delete(const std::string& Account) {
  if (!UsingMemory()) {
    GError* Error = nullptr;
    secret_password_clear_sync(SessionSchema(), nullptr, &Error, "server", Account.c_str(), nullptr);
    if (SettleBackend(Error)) return;
  }
  std::lock_guard Lock(StoreMutex);
  MemoryItems.erase(Account);
}

ECredentialBackend FCredentialStore::GetBackend() {
  std::lock_guard Lock(StoreMutex);
  return StoreBackend;
}
