/*
 * Checks that JSON members are found ignoring case, that broken text or a wrong type answers
 * nothing, and that written text is valid UTF-8.
 */
#include <gtest/gtest.h>

#include "Json/Json.h"

namespace {

TEST(JsonTest, MembersAreFoundIgnoringCaseWithTheExactNamePreferred) {
  const auto Object = FJson::ParseObject(R"({"Width_MM": 12.5, "width_mm": 3, "Name": "x", "On": true, "Big": 1e12})");
  ASSERT_TRUE(Object);
  EXPECT_EQ(FJson::GetNumber(*Object, "width_mm"), 3.0);
  // No member has exactly this spelling; of the two that match ignoring case, Width_MM answers.
  EXPECT_EQ(FJson::GetNumber(*Object, "WIDTH_MM"), 12.5);
  EXPECT_EQ(FJson::GetString(*Object, "name"), "x");
  EXPECT_EQ(FJson::GetBool(*Object, "ON"), true);
  // 1e12 does not fit in 32 bits, so it is held at the largest int32 instead of wrapping.
  EXPECT_EQ(FJson::GetInt32(*Object, "big"), 2147483647);
  // Wrong types answer nothing rather than throwing.
  EXPECT_FALSE(FJson::GetString(*Object, "On"));
  EXPECT_FALSE(FJson::GetNumber(*Object, "Name"));
  EXPECT_EQ(FJson::GetObject(*Object, "Name"), nullptr);
  EXPECT_EQ(FJson::Find(FJsonValue(3), "x"), nullptr);
}

TEST(JsonTest, BrokenTextGivesNothingAndEveryPrefixIsSafe) {
  const std::string Valid = R"({"a": [1, 2, {"b": "\u00e9"}], "c": null})";
  for (std::size_t Length = 0; Length < Valid.size(); ++Length) EXPECT_FALSE(FJson::Parse(Valid.substr(0, Length))) << Length;
  EXPECT_TRUE(FJson::Parse(Valid));
  EXPECT_FALSE(FJson::ParseObject("[1]"));
  EXPECT_FALSE(FJson::Parse("\"\xff\""));  // invalid UTF-8
}

TEST(JsonTest, WriterReplacesInvalidUtf8AndTextFormsAreReadable) {
  FJsonValue Object = FJsonValue::object();
  Object["bad"] = std::string("a\xff");
  // The lone byte FF becomes EF BF BD, the UTF-8 form of U+FFFD.
  EXPECT_EQ(FJson::Write(Object), "{\"bad\":\"a\xef\xbf\xbd\"}");
  EXPECT_EQ(FJson::AsText(FJsonValue(2.5)), "2.5");
  EXPECT_EQ(FJson::AsText(FJsonValue(7)), "7");
  EXPECT_EQ(FJson::AsText(FJsonValue(false)), "false");
  EXPECT_FALSE(FJson::AsText(FJsonValue::array()));
}

}  // namespace
