#pragma once
// A platform client talking over loopback to a fresh test platform, with a private home, its own
// HTTP client, a browser opener that only records, and short time-outs.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../Support/TestHome.h"
#include "Loop/GameThreadTasks.h"
#include "PumpUntil.h"
#include "Http/UrlEncoding.h"
#include "Platform/LumivaleKeychain.h"
#include "Platform/LumivalePlatform.h"
#include "TestPlatform.h"

class FRecordingOpener : public IUrlOpener {
 public:
  bool OpenUrl(const std::string& Url) override {
    Opened.push_back(Url);
    return true;
  }
  std::vector<std::string> Opened;
};

// What a completion taking (bool, reason) received.
struct FSignInOutcome {
  bool bDone = false;
  bool bOk = false;
  std::string Reason;
  int Calls = 0;
  FLumivaleOnSignIn Bind() {
    return [this](bool bInOk, const std::string& InReason) {
      bDone = true;
      bOk = bInOk;
      Reason = InReason;
      ++Calls;
    };
  }
};

struct FResponseOutcome {
  std::vector<FLumivaleResponse> Responses;
  FLumivaleOnResponse Bind() {
    return [this](const FLumivaleResponse& Response) { Responses.push_back(Response); };
  }
  bool Done() const { return !Responses.empty(); }
  const FLumivaleResponse& Last() const { return Responses.back(); }
};

// The query of an address as name-value pairs in order, values decoded.
inline std::vector<std::pair<std::string, std::string>> QueryOf(const std::string& Address) {
  std::vector<std::pair<std::string, std::string>> Out;
  const auto Mark = Address.find('?');
  if (Mark == std::string::npos) return Out;
  std::string Rest = Address.substr(Mark + 1);
  while (!Rest.empty()) {
    const auto Amp = Rest.find('&');
    const std::string Pair = Rest.substr(0, Amp);
    const auto Eq = Pair.find('=');
    Out.emplace_back(Pair.substr(0, Eq), Eq == std::string::npos ? "" : UrlDecode(Pair.substr(Eq + 1)));
    Rest = Amp == std::string::npos ? "" : Rest.substr(Amp + 1);
  }
  return Out;
}

inline std::string QueryValue(const std::string& Address, const std::string& Name) {
  for (const auto& [Key, Value] : QueryOf(Address))
    if (Key == Name) return Value;
  return {};
}

class PlatformClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start());
    Http = FHttpManager::Create([](std::function<void()> Task) { FGameThreadTasks::Post(std::move(Task)); });
    Client = MakeClient();
  }

  void TearDown() override {
    Server.StopHolding();
    WaitForKeychain(5);
    Client.reset();
    Http.reset();
    Server.Stop();
    FGameThreadTasks::ProcessUntilIdle();
  }

  // A client as the game instance makes it: this server, a version, short limits.
  TObjectPtr<ULumivalePlatform> MakeClient() {
    auto Made = NewObject<ULumivalePlatform>(nullptr);
    Made->SetHttp(Http);
    Made->SetUrlOpener(Opener);
    Made->SetServer(Server.GetBaseUrl());
    Made->SetAppVersion("1.2.3");
    Made->Timeouts = {2.0, 0.5, 0.5};
    return Made;
  }

  void SignIn(bool bKeep = false, ULumivalePlatform* Who = nullptr) {
    ULumivalePlatform& C = Who ? *Who : *Client;
    C.bKeepSignedIn = bKeep;
    FSignInOutcome Outcome;
    C.SignInWithPassword(SampleEmail, SamplePassword, Outcome.Bind());
    ASSERT_TRUE(PumpUntil([&] { return Outcome.bDone; }));
    ASSERT_TRUE(Outcome.bOk) << Outcome.Reason;
  }

  // Sends a GET of the drive listing through the request core and keeps its answer.
  void SendListing(FResponseOutcome& Outcome, FLumivaleRequestOptions Options = {}) {
    Client->SendRequest("GET", "/api/drive?type=3&list=true&order_by=updated:desc", {}, Outcome.Bind(), nullptr, Options);
  }

  std::optional<std::string> ReadStored(const std::string& ServerAddress) {
    std::optional<std::string> Text;
    bool bRead = false;
    KeychainRead(ServerAddress, [&](std::optional<std::string> InText) {
      Text = std::move(InText);
      bRead = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return bRead; }));
    return Text;
  }

  FTestHome Home;
  FTestPlatform Server;
  std::shared_ptr<FHttpManager> Http;
  std::shared_ptr<FRecordingOpener> Opener = std::make_shared<FRecordingOpener>();
  TObjectPtr<ULumivalePlatform> Client;
};
