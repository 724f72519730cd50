#include "Keychain/CredentialStore.h"

#include "Core/ApplicationIdentity.h"

#include <libsecret/secret.h>

#include <map>
#include <mutex>

namespace {

const SecretSchema* SessionSchema() {
  static const SecretSchema Schema = {
      FApplicationIdentity::Get().KeyringSchema.c_str(),
      SECRET_SCHEMA_NONE,
      {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &Schema;
}

std::mutex StoreMutex;
ECredentialBackend StoreBackend = ECredentialBackend::Unknown;  // guarded by StoreMutex
std::map<std::string, std::string> MemoryItems;                 // guarded by StoreMutex

// Settles the backend with the outcome of the first Secret Service call (an answer: the service
// for good; an error: memory for good) and answers whether the call counts. After the service has
// answered once, an error is this call's failure: the service connection is dropped, so the next
// call connects afresh (a restarted keyring daemon is reached again).
bool SettleBackend(GError* Error, bool& bFailed) {
  std::lock_guard Lock(StoreMutex);
  bFailed = false;
  if (StoreBackend == ECredentialBackend::Unknown)
    StoreBackend = Error ? ECredentialBackend::Memory : ECredentialBackend::SecretService;
  if (Error) {
    g_error_free(Error);
    if (StoreBackend == ECredentialBackend::SecretService) {
      bFailed = true;
      secret_service_disconnect();
    }
  }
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
    bool bFailed = false;
    if (SettleBackend(Error, bFailed)) return bStored && !bFailed;
  }
  std::lock_guard Lock(StoreMutex);
  MemoryItems[Account] = Secret;
  return true;
}

FCredentialRead FCredentialStore::Read(const std::string& Account) {
  if (!UsingMemory()) {
    GError* Error = nullptr;
    gchar* Found = secret_password_lookup_sync(SessionSchema(), nullptr, &Error, "server", Account.c_str(), nullptr);
    bool bFailed = false;
    const bool bService = SettleBackend(Error, bFailed);
    FCredentialRead Result;
    Result.bFailed = bFailed;
    if (Found) {
      if (bService && !bFailed) Result.Secret = std::string(Found);
      secret_password_free(Found);
    }
    if (bService) return Result;
  }
  std::lock_guard Lock(StoreMutex);
  FCredentialRead Result;
  if (const auto It = MemoryItems.find(Account); It != MemoryItems.end()) Result.Secret = It->second;
  return Result;
}

bool FCredentialStore::Delete(const std::string& Account) {
  if (!UsingMemory()) {
    GError* Error = nullptr;
    secret_password_clear_sync(SessionSchema(), nullptr, &Error, "server", Account.c_str(), nullptr);
    bool bFailed = false;
    if (SettleBackend(Error, bFailed)) return !bFailed;
  }
  std::lock_guard Lock(StoreMutex);
  MemoryItems.erase(Account);
  return true;
}

ECredentialBackend FCredentialStore::GetBackend() {
  std::lock_guard Lock(StoreMutex);
  return StoreBackend;
}
