/*
 * Checks the digest, base64, random and URL encoding helpers against known values and malformed
 * input. The sign-in's code challenge builds on the first two.
 */
#include <gtest/gtest.h>

#include "Http/UrlEncoding.h"
#include "Security/Base64.h"
#include "Security/SecureRandom.h"
#include "Security/Sha256.h"

namespace {

std::string Hex(const FSha256Digest& Digest) {
  static const char* Digits = "0123456789abcdef";
  std::string Out;
  // The high four bits come first: 0xba gives b from 0xba >> 4 = 11, then a from 0xba & 15 = 10.
  for (const uint8_t B : Digest) Out += {Digits[B >> 4], Digits[B & 15]};
  return Out;
}

TEST(SecurityTest, Sha256MatchesKnownDigests) {
  EXPECT_EQ(Hex(*FSha256::Digest("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(*FSha256::Digest("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Fed in pieces, the digest is the same as in one go.
  FSha256 Pieces;
  const std::string Text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // The 56 bytes go in as eleven pieces of five and one of a single byte. With SHA-256's padding
  // they need a second 64-byte block.
  for (size_t i = 0; i < Text.size(); i += 5) EXPECT_TRUE(Pieces.Update(Text.data() + i, std::min<size_t>(5, Text.size() - i)));
  EXPECT_EQ(Hex(*Pieces.Final()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(SecurityTest, PkceChallengeOfTheKnownVerifier) {
  // The S256 example pair of the PKCE standard: URL-safe base64 of the digest, without padding.
  const auto Digest = FSha256::Digest("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  // The 32 digest bytes are 256 bits, which take 43 characters of six bits each.
  EXPECT_EQ(FBase64::Encode(Digest->data(), Digest->size(), EBase64Alphabet::UrlSafe),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(SecurityTest, Base64RoundTripsAndRefusesAnythingNotStrict) {
  struct FCase {
    std::string Bytes;
    std::string Standard;
    std::string UrlSafe;
  };
  // The last case is 0xfb 0xff because its first two groups of six bits are 62 and 63, the two
  // values the alphabets write differently.
  const FCase Cases[] = {{"", "", ""}, {"f", "Zg==", "Zg"}, {"fo", "Zm8=", "Zm8"}, {"foo", "Zm9v", "Zm9v"},
                         {"\xfb\xff", "+/8=", "-_8"}};
  for (const FCase& C : Cases) {
    EXPECT_EQ(FBase64::Encode(C.Bytes.data(), C.Bytes.size()), C.Standard);
    EXPECT_EQ(FBase64::Encode(C.Bytes.data(), C.Bytes.size(), EBase64Alphabet::UrlSafe), C.UrlSafe);
    const auto Back = FBase64::Decode(C.Standard);
    ASSERT_TRUE(Back) << C.Standard;
    EXPECT_EQ(std::string(Back->begin(), Back->end()), C.Bytes);
    const auto BackUrl = FBase64::Decode(C.UrlSafe, EBase64Alphabet::UrlSafe);
    ASSERT_TRUE(BackUrl) << C.UrlSafe;
    EXPECT_EQ(std::string(BackUrl->begin(), BackUrl->end()), C.Bytes);
  }
  // Missing padding, stray characters, padding in the middle, non-zero leftover bits, the other
  // alphabet, white space.
  for (const char* Bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zh==", "-_8=", "Zm9v\n", "Zm 9v", "Zm9*"})
    EXPECT_FALSE(FBase64::Decode(Bad)) << Bad;
  // Padding is refused here although the standard alphabet demands it. Zh fails because h is 33,
  // binary 100001, and its last four bits belong to no byte and must be zero.
  for (const char* Bad : {"Zg==", "+/8", "Z", "Zh", "Zm9v="}) EXPECT_FALSE(FBase64::Decode(Bad, EBase64Alphabet::UrlSafe)) << Bad;
}

TEST(SecurityTest, RandomBytesDifferAndFailureGivesNothing) {
  const auto A = FSecureRandom::Bytes(32);
  const auto B = FSecureRandom::Bytes(32);
  ASSERT_EQ(A.size(), 32u);
  EXPECT_NE(A, B);
  // The switch is static and would reach later tests, so it is turned back below. Failure shows
  // only as an empty result, which callers have to check for.
  FSecureRandom::SetFailForTesting(true);
  EXPECT_TRUE(FSecureRandom::Bytes(32).empty());
  FSecureRandom::SetFailForTesting(false);
}

TEST(SecurityTest, UrlEncodingKeepsOnlyUnreservedCharacters) {
  struct FCase {
    std::string Text;
    std::string Encoded;
  };
  // Encoding works on bytes, so one character of three UTF-8 bytes becomes three escapes. A space
  // becomes %20, not a plus sign.
  const FCase Cases[] = {{"korvix-lumivale://signed-in", "korvix-lumivale%3A%2F%2Fsigned-in"},
                         {"a b+c/d?e=f&g", "a%20b%2Bc%2Fd%3Fe%3Df%26g"},
                         {"Az09-_.~", "Az09-_.~"},
                         {"\xE2\x80\x93", "%E2%80%93"}};
  for (const FCase& C : Cases) {
    EXPECT_EQ(UrlEncode(C.Text), C.Encoded);
    EXPECT_EQ(UrlDecode(C.Encoded), C.Text);
  }
  // Broken escapes stay as they are.
  EXPECT_EQ(UrlDecode("100%"), "100%");
  EXPECT_EQ(UrlDecode("%zz%4"), "%zz%4");
}

}  // namespace
