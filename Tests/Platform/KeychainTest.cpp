#include "PlatformFixture.h"

namespace {

class KeychainTest : public ::testing::Test {
 protected:
  static std::string Server(const char* Name) {
    static int Run = static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    return std::string("http://keychain-") + Name + "-" + std::to_string(Run) + ".invalid";
  }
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

}  // namespace
