#include <gtest/gtest.h>

#include <cstdlib>

#include "Keychain/CredentialStore.h"
#include "Security/SecureRandom.h"

namespace {

// Accounts unique to this run, so entries of an earlier run in the same keyring never match.
std::string UniqueAccount(const char* Name) {
  static const std::string Run = std::to_string(FSecureRandom::Bytes(4)[0] * 65536 + FSecureRandom::Bytes(4)[1]);
  return std::string("http://store-test-") + Name + "-" + Run + ".invalid";
}

bool ExpectingNoSecretService() { return std::getenv("LUMIVALE_EXPECT_NO_SECRET_SERVICE") != nullptr; }

void ExpectStoreReadForget() {
  const std::string First = UniqueAccount("first");
  const std::string Second = UniqueAccount("second");
  EXPECT_FALSE(FCredentialStore::Read(First));
  ASSERT_TRUE(FCredentialStore::Write(First, "Lumivale test", "{\"refresh\": \"one\"}"));
  ASSERT_TRUE(FCredentialStore::Write(Second, "Lumivale test", "two"));
  EXPECT_EQ(FCredentialStore::Read(First), "{\"refresh\": \"one\"}");
  // A second write replaces; accounts stay apart; a forget removes only its own.
  ASSERT_TRUE(FCredentialStore::Write(First, "Lumivale test", "one again"));
  EXPECT_EQ(FCredentialStore::Read(First), "one again");
  FCredentialStore::Delete(First);
  EXPECT_FALSE(FCredentialStore::Read(First));
  EXPECT_EQ(FCredentialStore::Read(Second), "two");
  FCredentialStore::Delete(Second);
  FCredentialStore::Delete(Second);  // forgetting what is not there is no failure
  EXPECT_FALSE(FCredentialStore::Read(Second));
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

}  // namespace
