/*
 * Checks how text is looked up by key in per-language JSON tables, and how named arguments are
 * filled in. The fixture writes a folder of tables and loads it into its own FLumivaleStrings; a
 * test then picks a language and reads texts by key. The last test goes through the shared
 * instance and the free functions instead, so it does not see the fixture's tables.
 */
#include <gtest/gtest.h>

#include "../Support/TestHome.h"
#include "Shell/LumivaleStrings.h"

namespace {

class StringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Home.Write("strings/en.json", R"({"signIn": "Sign in", "hello": "Hello {Name}, {name}!", "twice": "{a}{b}",
                                     "count": 3, "nested": {"x": 1}})");
    Home.Write("strings/DE.json", R"({"signIn": "Anmelden"})");
    Home.Write("strings/pt-BR.json", R"({"signIn": "Entrar"})");
    Home.Write("strings/broken.json", R"({"signIn": )");
    Home.Write("strings/notes.txt", R"({"signIn": "no"})");
    Strings.LoadTables(Home.Path() + "/strings");
  }
  FTestHome Home;
  FLumivaleStrings Strings;
};

// The tables are loaded and hold "signIn", but without SetLanguage not even English is consulted.
TEST_F(StringsTest, BeforeAnyLanguageEveryKeyReadsInBrackets) {
  EXPECT_EQ(Strings.LocalText("signIn"), "[signIn]");
}

TEST_F(StringsTest, LanguagesAndKeysCompareIgnoringCase) {
  struct FCase { const char* Language; const char* Chosen; const char* Key; const char* Text; };
  const FCase Cases[] = {
      {"De", "de", "SIGNIN", "Anmelden"},
      {"pt-BR", "pt-br", "signin", "Entrar"},
      {"fr", "en", "signIn", "Sign in"},    // no table: English
      {"broken", "en", "signIn", "Sign in"}, // a malformed file is no table
      {"en", "en", "count", "3"},           // a number has a text form
      {"en", "en", "nested", "[nested]"},   // an object has none
      {"en", "en", "missing", "[missing]"},
  };
  // One object runs through the cases in order, so "fr" after "pt-BR" also shows that an unknown
  // language goes to English and does not keep the previous one.
  for (const auto& Case : Cases) {
    Strings.SetLanguage(Case.Language);
    EXPECT_EQ(Strings.GetLanguage(), Case.Chosen) << Case.Language;
    EXPECT_EQ(Strings.LocalText(Case.Key), Case.Text) << Case.Language << " " << Case.Key;
  }
}

TEST_F(StringsTest, SystemLanguageTakesTwoLettersOfTheLocale) {
  struct FCase { const char* Lang; const char* Expected; };
  // "pt_BR" is cut to "pt", which has no table because the file is named "pt-BR", so English is
  // chosen.
  const FCase Cases[] = {{"de_DE.UTF-8", "de"}, {"pt_BR.UTF-8", "en"}, {"C", "en"}, {"", "en"}};
  // These variables take precedence over LANG in the usual locale lookup and would hide the values
  // set below.
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  for (const auto& Case : Cases) {
    setenv("LANG", Case.Lang, 1);
    EXPECT_EQ(Strings.SystemLanguage(), Case.Expected) << Case.Lang;
  }
}

// Arguments are applied one after another to the whole text: "{a}{b}" becomes "{b}{b}" and then
// "BB". An argument without a placeholder changes nothing, and a placeholder without an argument
// stays as written.
TEST_F(StringsTest, NamedArgumentsFillPlaceholdersIgnoringCaseInOrder) {
  Strings.SetLanguage("en");
  EXPECT_EQ(Strings.FormatLocalText("hello", {{"name", "Ada"}, {"unused", "x"}}), "Hello Ada, Ada!");
  EXPECT_EQ(Strings.FormatLocalText("hello", {}), "Hello {Name}, {name}!");
  // An argument's text holding a placeholder is filled by a later argument.
  EXPECT_EQ(Strings.FormatLocalText("twice", {{"a", "{b}"}, {"b", "B"}}), "BB");
  EXPECT_EQ(Strings.FormatLocalText("missing", {{"x", "y"}}), "[missing]");
}

}  // namespace

TEST(LocalTextOfString, KeysFromDataAreLookedUpInSingleByteCharacters) {
  FLumivaleStrings::Get().SetLanguage("en");
  // Compared with LocalText and not with a fixed wording, so the English text may change freely.
  EXPECT_EQ(LocalTextOfString("signIn"), LocalText("signIn"));
  // One "?" a character, however many bytes it takes.
  EXPECT_EQ(LocalTextOfString("s\xC4\xB1gnIn"), "[s?gnIn]");
  EXPECT_EQ(LocalTextOfString("s\xC3\xBCn\xE2\x82\xAC"), "[s?n?]");
}
