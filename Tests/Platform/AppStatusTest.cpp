// The application status and its parser, the offer test, the update checks (folder names,
// digests, Ed25519 with keys made here), the problem report body and the contact submission.
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>

#include "../Support/TestContent.h"
#include "Core/Utf8.h"
#include "PlatformFixture.h"
#include "Platform/LumivaleReportBody.h"
#include "Platform/LumivaleUpdateChecks.h"
#include "Security/Base64.h"

namespace {

// Builds a response by hand so the parser can be tested without a server. Ok follows from the
// status, true from 200 to 299, so a 500 carries a readable body together with Ok false.
FLumivaleResponse AnswerOf(int Status, const std::string& Body) {
  FLumivaleResponse Response;
  Response.Status = Status;
  Response.Ok = Status >= 200 && Status <= 299;
  Response.Body.assign(Body.begin(), Body.end());
  return Response;
}

// A fresh Ed25519 key pair: the raw public key and a signer.
struct FKeyPair {
  // The shared_ptr owns the generated key and hands it to EVP_PKEY_free when the last copy goes,
  // so copying a pair shares one key.
  FKeyPair() : Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}
  std::vector<uint8_t> Public() const {
    std::vector<uint8_t> Raw(32);
    size_t Length = Raw.size();
    // Length goes in as the room available and comes back as the bytes written. A raw Ed25519
    // public key is 32 bytes, so the buffer is filled exactly.
    EVP_PKEY_get_raw_public_key(Key.get(), Raw.data(), &Length);
    return Raw;
  }
  std::vector<uint8_t> Sign(const std::vector<uint8_t>& Message) const {
    std::vector<uint8_t> Signature(64);
    size_t Length = Signature.size();
    EVP_MD_CTX* Context = EVP_MD_CTX_new();
    // The digest argument has to be null for Ed25519, which does its own hashing inside. For the
    // same reason the message is signed in one EVP_DigestSign call and not fed in pieces.
    EVP_DigestSignInit(Context, nullptr, nullptr, nullptr, Key.get());
    EVP_DigestSign(Context, Signature.data(), &Length, Message.data(), Message.size());
    EVP_MD_CTX_free(Context);
    return Signature;
  }
  std::shared_ptr<EVP_PKEY> Key;
};

// The baseline offer that CanUpdate accepts once a signing key is in the content folder. Tests
// spoil one field of it at a time. The signature is only four characters, too short for 64 bytes,
// so the offer test looks at its presence; verification is tested apart with VerifyEd25519.
FLumivaleAppStatus InstallableStatus() {
  FLumivaleAppStatus Status;
  Status.Update = "available";
  Status.Latest = "2.0.0";
  Status.DownloadUrl = "https://example.test/Setup.exe";
  Status.Sha256 = std::string(64, 'a');
  Status.Size = 10;
  Status.Signature = "c2ln";
  return Status;
}

// The first answer mixes forms on purpose: the key "UPDATE" is found whatever its letter case, the
// number 3 becomes the text "3", and the text "1234" becomes the number 1234. Values keep their
// own case, so "Required" stays as sent.
TEST(AppStatusTest, TheParserTakesWhatTheAnswerHoldsAndNothingFromAFailedOne) {
  const auto Full = ParseAppStatus(AnswerOf(
      200, R"({"UPDATE": "Required", "latest": 3, "download_url": "https://x.test/S.exe",
               "file": {"sha256": "ab", "size": "1234", "signature": "c2ln"}, "quality": {"sg.Shadow": 2}})"));
  EXPECT_EQ(Full.Update, "Required");
  EXPECT_EQ(Full.Latest, "3");
  EXPECT_EQ(Full.DownloadUrl, "https://x.test/S.exe");
  EXPECT_EQ(Full.Sha256, "ab");
  EXPECT_EQ(Full.Size, 1234);
  EXPECT_EQ(Full.Signature, "c2ln");
  // Quality is optional and the next line dereferences it, so the test has to stop here if it is
  // unset.
  ASSERT_TRUE(Full.Quality);
  EXPECT_EQ((*Full.Quality)["sg.Shadow"], 2);

  // A "file" that is a number and not an object counts as missing: size and digest keep their
  // defaults and the parser does not fail.
  const auto WithoutFile = ParseAppStatus(AnswerOf(200, R"({"update": "available", "latest": "2.0", "file": 7})"));
  EXPECT_EQ(WithoutFile.Size, 0);
  EXPECT_TRUE(WithoutFile.Sha256.empty());
  EXPECT_FALSE(WithoutFile.Quality);
  // Four ways to end up with nothing: a failed status although its body would parse, a top level
  // that is an array, broken JSON, and a response that was never filled.
  for (const auto& Empty : {ParseAppStatus(AnswerOf(500, R"({"update": "available"})")), ParseAppStatus(AnswerOf(200, "[1]")),
                            ParseAppStatus(AnswerOf(200, "{broken")), ParseAppStatus(FLumivaleResponse{})})
    EXPECT_TRUE(Empty.IsEmpty());
}

// The untouched offer must pass first. Only then does each false below show that the one missing
// part was the reason.
TEST(AppStatusTest, AnOfferIsInstallableOnlyWhenEveryPartAndTheSigningKeyAreThere) {
  FTestHome Home;
  FTestContent Content(Home.Path());
  // The key only needs the right length here, 32 bytes, because no signature is checked in this
  // test.
  Content.WriteSigningKey(FBase64::Encode(std::vector<uint8_t>(32, 7)));
  EXPECT_TRUE(InstallableStatus().CanUpdate());
  struct FCase {
    const char* Name;
    std::function<void(FLumivaleAppStatus&)> Break;
  };
  // The cases with 63 and 65 characters fix the digest length at exactly 64, from both sides.
  const FCase Cases[] = {
      {"no version", [](FLumivaleAppStatus& S) { S.Latest.clear(); }},
      {"no address", [](FLumivaleAppStatus& S) { S.DownloadUrl.clear(); }},
      {"no signature", [](FLumivaleAppStatus& S) { S.Signature.clear(); }},
      {"63 digest characters", [](FLumivaleAppStatus& S) { S.Sha256.pop_back(); }},
      {"65 digest characters", [](FLumivaleAppStatus& S) { S.Sha256 += "a"; }},
      {"size 0", [](FLumivaleAppStatus& S) { S.Size = 0; }},
  };
  for (const FCase& C : Cases) {
    // Each case starts from a new baseline; otherwise the first break would stay in and make all
    // later cases pass for the wrong reason.
    FLumivaleAppStatus Status = InstallableStatus();
    C.Break(Status);
    EXPECT_FALSE(Status.CanUpdate()) << C.Name;
  }
  for (const char* Broken : {"", "[]", R"({"signingKey": 5})", R"({"signingKey": "AAAA"})",
                             R"({"signingKey": "not base64 at all!"})"}) {
    // The file is there but gives no usable key: empty, no object, a number in place of text, four
    // base64 characters that hold just 3 bytes, and text that is no base64.
    Content.WriteUpdateJson(Broken);
    EXPECT_FALSE(InstallableStatus().CanUpdate()) << Broken;
  }
  Content.RemoveUpdateJson();
  EXPECT_FALSE(InstallableStatus().CanUpdate());
}

TEST(UpdateChecksTest, OnlyPlainFolderNamesAreUsedAndDeletionNeverFollowsALink) {
  for (const char* Good : {"2.0.0", "v2", "2.0.0-beta", ".hidden"}) EXPECT_TRUE(IsPlainFolderName(Good)) << Good;
  // The length 3 keeps the zero byte inside the last name. Built from the plain literal, the
  // string would end at "a", which is a good name. The backslash is refused on every platform,
  // since it separates folders on Windows.
  for (const std::string& Bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                std::string("..\\up"), std::string("../../etc"), std::string("a\0b", 3)})
    EXPECT_FALSE(IsPlainFolderName(Bad)) << Bad;

  FTestHome Home;
  const std::string Base = Home.Path() + "/Updates";
  // This file lies outside Updates but can be reached through both links made below, so it
  // disappears if deletion ever follows one.
  const std::string Precious = Home.Write("precious/keep.txt", "keep");
  std::filesystem::create_directories(Base + "/1.0.0/inner");
  std::filesystem::create_directory_symlink(Home.Path() + "/precious", Base + "/1.0.0/inner/link");
  std::filesystem::create_directory_symlink(Home.Path() + "/precious", Base + "/linked");
  DeleteFolderIfPresent(Base, "1.0.0");
  DeleteFolderIfPresent(Base, "linked");
  // Taken as a path this would be the home folder itself, with Updates and the precious file in
  // it, so the name has to be refused before anything is deleted.
  DeleteFolderIfPresent(Base, "..");
  EXPECT_FALSE(std::filesystem::exists(Base + "/1.0.0"));
  // symlink_status looks at the link itself. A plain exists follows it and would also answer false
  // for a link left dangling.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Base + "/linked")));
  EXPECT_TRUE(std::filesystem::exists(Precious));
  EXPECT_TRUE(std::filesystem::exists(Base));
}

TEST(UpdateChecksTest, DigestsOfBuffersAndFilesAgreeWithTheKnownValue) {
  FTestHome Home;
  const std::string Text = "abc";
  FLumivaleDigest Digest{};
  ASSERT_TRUE(Sha256OfBuffer(reinterpret_cast<const uint8_t*>(Text.data()), Text.size(), Digest));
  // The published SHA-256 example for "abc", which also fixes the hex form as lower case.
  EXPECT_EQ(Sha256Hex(Digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Larger than one read piece, so the pieces are joined right.
  std::string Big(9u << 20, '\0');
  // The first term repeats every 256 bytes; the second adds one more every 8192 bytes. Byte 0 is 0
  // and byte 8192 is 1, so neighbouring 8 KiB blocks differ and swapping them changes the digest.
  for (size_t i = 0; i < Big.size(); ++i) Big[i] = static_cast<char>(i * 7 + (i >> 13));
  const std::string Path = Home.Write("big.bin", Big);
  FLumivaleDigest FromFile{}, FromBuffer{};
  ASSERT_TRUE(Sha256OfFile(Path, FromFile));
  ASSERT_TRUE(Sha256OfBuffer(reinterpret_cast<const uint8_t*>(Big.data()), Big.size(), FromBuffer));
  EXPECT_EQ(FromFile, FromBuffer);
  EXPECT_FALSE(Sha256OfFile(Home.Path() + "/missing.bin", FromFile));
  EXPECT_FALSE(Sha256OfFile(Home.Path(), FromFile));  // a folder reads as an error
}

// After the one accepted call, each refusal changes a single input: the message, the signature,
// the key, or the length of key or signature.
TEST(UpdateChecksTest, Ed25519AcceptsOnlyTheSignatureOfItsOwnKeyOverTheSameMessage) {
  const FKeyPair Signer, Other;
  const std::vector<uint8_t> Message = {1, 2, 3, 4};
  const std::vector<uint8_t> Signature = Signer.Sign(Message);
  EXPECT_TRUE(VerifyEd25519(Signer.Public(), Signature, Message.data(), Message.size()));
  std::vector<uint8_t> Changed = Message;
  Changed[0] ^= 1;
  std::vector<uint8_t> Flipped = Signature;
  Flipped[10] ^= 0x40;
  EXPECT_FALSE(VerifyEd25519(Signer.Public(), Signature, Changed.data(), Changed.size()));
  EXPECT_FALSE(VerifyEd25519(Signer.Public(), Flipped, Message.data(), Message.size()));
  EXPECT_FALSE(VerifyEd25519(Other.Public(), Signature, Message.data(), Message.size()));
  // With 33 bytes the first 32 are still the right key, so this passes only if the length is
  // checked and not cut to fit. The 63-byte signature below does the same from the short side.
  std::vector<uint8_t> LongKey = Signer.Public();
  LongKey.push_back(0);
  EXPECT_FALSE(VerifyEd25519(LongKey, Signature, Message.data(), Message.size()));
  EXPECT_FALSE(VerifyEd25519(Signer.Public(), std::vector<uint8_t>(Signature.begin(), Signature.end() - 1), Message.data(),
                             Message.size()));
}

TEST(UpdateChecksTest, TheSigningKeyIsReadStrictlyFromTheContentFolder) {
  FTestHome Home;
  FTestContent Content(Home.Path());
  // 32 bytes encode to 44 characters ending in one "=", so cutting the text to 43 below removes
  // just the padding.
  const std::vector<uint8_t> Key(32, 9);
  Content.WriteSigningKey(FBase64::Encode(Key));
  EXPECT_EQ(ReadSigningKey(), Key);
  // The URL-safe alphabet, missing padding, 31 bytes: refused.
  for (const std::string& Text : {FBase64::Encode(Key, EBase64Alphabet::UrlSafe) + "-_",
                                  FBase64::Encode(Key).substr(0, 43), FBase64::Encode(std::vector<uint8_t>(31, 9))}) {
    Content.WriteSigningKey(Text);
    EXPECT_TRUE(ReadSigningKey().empty()) << Text;
  }
}

TEST(ReportBodyTest, TheBodyHasItsMembersInOrderAndEachAttachmentThree) {
  FLumivaleJsonObject Diagnostics;
  Diagnostics["app"] = "KORVIX Lumivale";
  Diagnostics["memory_gb"] = 16;
  // The second attachment carries both text and bytes. The bytes win: they are written as base64
  // and the text is left out, so each attachment has three members.
  const std::string Body = BuildReportBody("It froze", Diagnostics,
                                           {{"journal.txt", "text/plain", "line one\n", {}},
                                            {"screen.png", "image/png", "dropped text", {0x89, 'P', 'N', 'G'}}});
  // ordered_json keeps the members as they were written; plain nlohmann::json sorts them by key
  // and would hide a wrong order.
  const auto Parsed = nlohmann::ordered_json::parse(Body);
  std::vector<std::string> Keys;
  for (auto It = Parsed.begin(); It != Parsed.end(); ++It) Keys.push_back(It.key());
  EXPECT_EQ(Keys, (std::vector<std::string>{"kind", "message", "diagnostics", "attachments"}));
  EXPECT_EQ(Parsed["kind"], "report");
  EXPECT_EQ(Parsed["message"], "It froze");
  EXPECT_EQ(Parsed["diagnostics"], Diagnostics);
  EXPECT_EQ(Parsed["attachments"][0], (nlohmann::ordered_json{{"name", "journal.txt"}, {"content_type", "text/plain"}, {"text", "line one\n"}}));
  EXPECT_EQ(Parsed["attachments"][1],
            (nlohmann::ordered_json{{"name", "screen.png"}, {"content_type", "image/png"}, {"base64", "iVBORw=="}}));
  // The client's written form: a tab per level and CR LF line ends.
  EXPECT_NE(Body.find("\r\n\t\"kind\": \"report\""), std::string::npos);
  // Without attachments the member is still written, as an empty array.
  EXPECT_EQ(nlohmann::json::parse(BuildReportBody("", Diagnostics, {}))["attachments"], nlohmann::json::array());
}

TEST(ReportBodyTest, KeepTailStartsAtALineAndNeverCutsACharacter) {
  // Count is in characters, not bytes: the last case is 7 bytes but 3 characters, and a limit of 2
  // keeps 6 bytes.
  struct FCase {
    std::string Text;
    long long Count;
    std::string Kept;
  };
  const FCase Cases[] = {
      {"abc\ndef", 7, "abc\ndef"},           // exactly n: whole
      {"abc\ndef", 6, "def"},                // one longer: first character gone, then up to the line feed
      {"abcdef", 3, "def"},                  // no line feed: as it is, inside a line
      {"abc", 0, ""},
      {"\xC3\xA9t\xC3\xA9\nok", 5, "ok"},    // é t é \n o k: 6 characters
      {"x\xE2\x82\xAC\xE2\x82\xAC", 2, "\xE2\x82\xAC\xE2\x82\xAC"},  // two euro signs whole
  };
  for (const FCase& C : Cases) EXPECT_EQ(KeepTail(C.Text, C.Count), C.Kept) << C.Text << " / " << C.Count;
  std::string Journal;
  while (Journal.size() < 2000000) Journal += "[00:00:01] A line of the journal with \xC3\xA9\n";
  // A line is 41 bytes but 40 characters, so the loop stops at 48,781 lines, or 1,951,240
  // characters. That is over the limit, so a cut really happens.
  const std::string Tail = KeepTail(Journal, 1900000);
  EXPECT_LE(CodePointCount(Tail), 1900000);
  EXPECT_EQ(Tail.rfind("[00:00:01]", 0), 0u);
  // Repairing would alter a text that starts inside a multi-byte character, so equality shows that
  // none was split.
  EXPECT_EQ(MakeValidUtf8(Tail), Tail);
}

class StatusRequestTest : public PlatformClientTest {};

TEST_F(StatusRequestTest, TheStatusIsAskedWithoutTokenAndStillAnsweredWhenAnUpdateIsRequired) {
  SignIn();
  Server.SetStatusBody(R"({"update": "Required", "latest": "9.0.0"})");
  std::vector<FLumivaleAppStatus> Answers;
  const auto Keep = [&](const FLumivaleAppStatus& Status) { Answers.push_back(Status); };
  Client->CheckAppStatus(Keep);
  ASSERT_TRUE(PumpUntil([&] { return Answers.size() == 1; }));
  EXPECT_EQ(Answers[0].Update, "Required");
  const auto Sent = Server.RequestsTo("GET", "/api/native-apps/lumivale/status").back();
  // The client is signed in, so a token exists and is left out on purpose, while the organization
  // is still sent.
  EXPECT_FALSE(Sent.HasHeader("authorization"));
  EXPECT_EQ(Sent.Header("x-org-id"), "42");
  EXPECT_EQ(Sent.Header("x-korvix-native-app"), "lumivale/linux/1.2.3");

  // The status request goes out even in this state, unlike the contact submission in the next
  // test. The unreadable body gives an empty status, which tells this answer from the first.
  Client->bUpdateRequired = true;
  Server.SetStatusBody("{not json");
  Client->CheckAppStatus(Keep);
  ASSERT_TRUE(PumpUntil([&] { return Answers.size() == 2; }));
  EXPECT_TRUE(Answers[1].IsEmpty());
  // A 426 to the status itself marks the state and answers nothing.
  Client->bUpdateRequired = false;
  Server.AddFault(StatusFault("GET", "/api/native-apps/lumivale/status", 426, R"({"download_url": "https://x.test/d"})"));
  std::string Required;
  Client->OnUpdateRequired = [&](const std::string& Url) { Required = Url; };
  Client->CheckAppStatus(Keep);
  ASSERT_TRUE(PumpUntil([&] { return !Required.empty(); }));
  // Leaves time for a late callback, which the count below would otherwise miss.
  PumpFor(0.1);
  EXPECT_EQ(Answers.size(), 2u);
  EXPECT_EQ(Required, "https://x.test/d");
}

TEST_F(StatusRequestTest, AContactReportsWhetherThePlatformTookItAlsoAcrossASignOut) {
  SignIn();
  std::vector<bool> Results;
  const auto Keep = [&](bool bOk) { Results.push_back(bOk); };
  Client->SubmitContact(R"({"kind": "report"})", Keep);
  Client->ClearSession();  // not bound to the session: the answer still comes
  ASSERT_TRUE(PumpUntil([&] { return Results.size() == 1; }));
  EXPECT_TRUE(Results[0]);
  const auto Sent = Server.RequestsTo("POST", "/api/contact/submit").back();
  EXPECT_EQ(Sent.Body, R"({"kind": "report"})");
  EXPECT_EQ(Sent.Header("content-type"), "application/json");
  // A refused submission still calls back, with false, so the caller can tell refusal from
  // silence.
  Server.AddFault(StatusFault("POST", "/api/contact/submit", 400, R"({"message": "no"})"));
  Client->SubmitContact("{}", Keep);
  ASSERT_TRUE(PumpUntil([&] { return Results.size() == 2; }));
  EXPECT_FALSE(Results[1]);
  // In this state nothing is sent and the callback is not called, so both results and requests
  // stay at two after the pump.
  Client->bUpdateRequired = true;
  Client->SubmitContact("{}", Keep);
  PumpFor(0.2);
  EXPECT_EQ(Results.size(), 2u);
  EXPECT_EQ(Server.RequestsTo("POST", "/api/contact/submit").size(), 2u);
}

}  // namespace
