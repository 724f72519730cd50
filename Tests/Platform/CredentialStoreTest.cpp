#include <gtest/gtest.h>

#include <cstdlib>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "Keychain/CredentialStore.h"
#include "PrivateKeyring.h"
#include "Security/SecureRandom.h"

namespace {

// Under the leak checker: what is allocated while one lives is not reported (for libraries that
// keep records of their own failures). Elsewhere it does nothing.
struct FLibraryLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
  FLibraryLeaksIgnored() { __lsan_disable(); }
  ~FLibraryLeaksIgnored() { __lsan_enable(); }
#endif
};

// Accounts unique to this run, so entries of an earlier run in the same keyring never match.
std::string UniqueAccount(const char* Name) {
  static const std::string Run = std::to_string(FSecureRandom::Bytes(4)[0] * 65536 + FSecureRandom::Bytes(4)[1]);
  return std::string("http://store-test-") + Name + "-" + Run + ".invalid";
}

bool ExpectingNoSecretService() { return std::getenv("LUMIVALE_EXPECT_NO_SECRET_SERVICE") != nullptr; }

void ExpectStoreReadForget() {
  const std::string First = UniqueAccount("first");
  const std::string Second = UniqueAccount("second");
  EXPECT_FALSE(FCredentialStore::Read(First).Secret);
  ASSERT_TRUE(FCredentialStore::Write(First, "Lumivale test", "{\"refresh\": \"one\"}"));
  ASSERT_TRUE(FCredentialStore::Write(Second, "Lumivale test", "two"));
  EXPECT_EQ(FCredentialStore::Read(First).Secret, "{\"refresh\": \"one\"}");
  // A second write replaces; accounts stay apart; a forget removes only its own.
  ASSERT_TRUE(FCredentialStore::Write(First, "Lumivale test", "one again"));
  EXPECT_EQ(FCredentialStore::Read(First).Secret, "one again");
  EXPECT_TRUE(FCredentialStore::Delete(First));
  EXPECT_FALSE(FCredentialStore::Read(First).Secret);
  EXPECT_EQ(FCredentialStore::Read(Second).Secret, "two");
  EXPECT_TRUE(FCredentialStore::Delete(Second));
  EXPECT_TRUE(FCredentialStore::Delete(Second));  // forgetting what is not there is no failure
  EXPECT_FALSE(FCredentialStore::Read(Second).Secret);
}

TEST(CredentialStoreTest, StoresReadsAndForgetsInTheSecretService) {
  if (ExpectingNoSecretService()) GTEST_SKIP() << "run without a session bus";
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus (run through Tests/run-ctest)";
  ExpectStoreReadForget();
  EXPECT_EQ(FCredentialStore::GetBackend(), ECredentialBackend::SecretService);
}

TEST(CredentialStoreFallbackTest, KeepsSecretsInMemoryWhenNoSecretServiceAnswers) {
  if (!ExpectingNoSecretService()) GTEST_SKIP() << "only meaningful without a session bus";
  ExpectStoreReadForget();
  EXPECT_EQ(FCredentialStore::GetBackend(), ECredentialBackend::Memory);
}

TEST(CredentialStoreTest, AKeyringThatFailsMidRunFailsThoseCallsAndKeepsItsItems) {
  if (ExpectingNoSecretService()) GTEST_SKIP() << "run without a session bus";
  if (FCredentialStore::GetBackend() != ECredentialBackend::Unknown) GTEST_SKIP() << "needs a process of its own (ctest)";
  FPrivateKeyring Keyring;
  ASSERT_TRUE(Keyring.Running());
  const std::string Account = UniqueAccount("mid-run");
  ASSERT_TRUE(FCredentialStore::Write(Account, "Lumivale test", "refresh one"));
  EXPECT_EQ(FCredentialStore::Read(Account).Secret, "refresh one");

  Keyring.Stop();
  {
    // GDBus keeps a few small records of calls whose service went away; they are not ours.
    [[maybe_unused]] FLibraryLeaksIgnored Ignored;
    EXPECT_FALSE(FCredentialStore::Write(UniqueAccount("while-down"), "Lumivale test", "lost"));
    const FCredentialRead Failed = FCredentialStore::Read(Account);
    EXPECT_TRUE(Failed.bFailed);
    EXPECT_FALSE(Failed.Secret);
    EXPECT_FALSE(FCredentialStore::Delete(Account));
  }
  EXPECT_EQ(FCredentialStore::GetBackend(), ECredentialBackend::SecretService);

  // Back again: the item the failed forget left is still there (and was never moved to memory),
  // and a forget now removes it.
  ASSERT_TRUE(Keyring.Start());
  EXPECT_EQ(FCredentialStore::Read(Account).Secret, "refresh one");
  EXPECT_TRUE(FCredentialStore::Delete(Account));
  const FCredentialRead Gone = FCredentialStore::Read(Account);
  EXPECT_FALSE(Gone.bFailed);
  EXPECT_FALSE(Gone.Secret);
}

}  // namespace
