/*
 * Checks storing, reading and forgetting texts in the keychain by server address. The calls are
 * carried out in the order they were asked for, and a read answers through a callback that needs
 * the game thread to be pumped. The last test swaps in a private keyring and stops it, to see that
 * a failed forget is remembered in the settings and carried out later.
 */
#include "Keychain/CredentialStore.h"
#include "PlatformFixture.h"
#include "PrivateKeyring.h"

namespace {

class KeychainTest : public ::testing::Test {
 protected:
  static std::string Server(const char* Name) {
    // Chosen once per process, so a name keeps its address within a run while entries left by
    // another run are unlikely to be met.
    static int Run = static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    return std::string("http://keychain-") + Name + "-" + std::to_string(Run) + ".invalid";
  }
  // Turns the callback into a plain return value. bRead is separate because an empty optional is a
  // valid answer, meaning nothing is stored.
  static std::optional<std::string> Read(const std::string& Address) {
    std::optional<std::string> Text;
    bool bRead = false;
    KeychainRead(Address, [&](std::optional<std::string> InText) {
      Text = std::move(InText);
      bRead = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return bRead; }));
    return Text;
  }
};

TEST_F(KeychainTest, TextsUpToTheLimitAreStoredAndLongerOnesLeaveTheEarlierEntry) {
  const std::string Address = Server("limit");
  const std::string AtLimit(KeychainMaxTextBytes, 'a');
  KeychainStore(Address, AtLimit);
  EXPECT_EQ(Read(Address), AtLimit);
  // One byte over the limit: the text is neither cut short nor stored, and the entry from before
  // stays.
  KeychainStore(Address, std::string(KeychainMaxTextBytes + 1, 'b'));
  EXPECT_EQ(Read(Address), AtLimit);
  KeychainForget(Address);
  EXPECT_FALSE(Read(Address));
}

TEST_F(KeychainTest, TasksRunInTheOrderAskedAndServersStayApart) {
  const std::string A = Server("order-a");
  const std::string B = Server("order-b");
  KeychainStore(A, "first");
  KeychainForget(A);
  KeychainForget(B);  // nothing there: no failure
  KeychainStore(B, "other");
  EXPECT_FALSE(Read(A));
  KeychainForget(A);
  KeychainStore(A, "second");
  EXPECT_EQ(Read(A), "second");
  EXPECT_EQ(Read(B), "other");
  EXPECT_EQ(KeychainLabel(A), "KORVIX Lumivale: " + A);
  // A store asked just before the end finishes within the wait.
  KeychainStore(B, "last words");
  WaitForKeychain(2);
  EXPECT_EQ(*Read(B), "last words");
  KeychainForget(A);
  KeychainForget(B);
  WaitForKeychain(2);
}

TEST_F(KeychainTest, AForgetThatFailsIsDoneAgainBeforeTheNextReadEvenInALaterRun) {
  // The private keyring can only be used while this process has not yet settled on a backend.
  if (FCredentialStore::GetBackend() != ECredentialBackend::Unknown) GTEST_SKIP() << "needs a process of its own (ctest)";
  FPrivateKeyring Keyring;
  ASSERT_TRUE(Keyring.Running());
  const std::string Address = Server("forget-fails");
  KeychainStore(Address, "{\"refresh\": \"r\"}");
  EXPECT_EQ(Read(Address), "{\"refresh\": \"r\"}");

  // Signing out while the keyring fails: the forget fails and is remembered.
  Keyring.Stop();
  KeychainForget(Address);
  const auto Pending = [] {
    return FConfigCache::Get().GetString(EConfigFile::GameUserSettings, "Lumivale", "KeychainForgetPending");
  };
  ASSERT_TRUE(PumpUntil([&] { return Pending().has_value(); }));
  EXPECT_EQ(Pending(), Address);

  // The next start, with the keyring back: nothing is restored, and the item is gone.
  ASSERT_TRUE(Keyring.Start());
  // Plays the part of a restart: the pending forget must be found in the saved settings, not in
  // memory.
  FConfigCache::Get().Reload();
  EXPECT_FALSE(Read(Address));
  // Asks the store directly, past the keychain calls, to show that the item is gone and not merely
  // withheld.
  EXPECT_FALSE(FCredentialStore::Read(Address).Secret);
  EXPECT_TRUE(PumpUntil([&] { return !Pending().has_value(); }));
  // Signing in again stores and reads back as before.
  KeychainStore(Address, "again");
  EXPECT_EQ(Read(Address), "again");
  KeychainForget(Address);
  WaitForKeychain(5);
}

}  // namespace
