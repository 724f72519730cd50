// Reading "demos.json": broken files give no demos, bad entries are skipped and the rest keep
// their order; values of the wrong type count as missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "Flows/LumivaleDemos.h"

namespace {
// Writes small JSON texts to temporary files, loads each with LoadDemos and checks the result,
// first as a joined string of ids over a table of cases, then field by field. Each path holds the
// process id and a counter that grows with every call, so test processes running side by side and
// successive cases do not share a file. The tests remove their files themselves, before an ASSERT
// can end the test early.
std::string WriteTemp(const std::string& Text) {
  static int Count = 0;
  const std::string Path = ::testing::TempDir() + "lumivale-demos-" + std::to_string(::getpid()) + "-" + std::to_string(++Count) + ".json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is returned.
  std::ofstream(Path, std::ios::binary) << Text;
  return Path;
}

std::string Ids(const std::vector<FDemo>& Demos) {
  std::string Out;
  for (const FDemo& Demo : Demos) Out += (Out.empty() ? "" : ",") + Demo.Id;
  return Out;
}
}  // namespace

TEST(Demos, FileShapesAndEntriesThatAreSkipped) {
  struct FCase {
    const char* Name;
    const char* Text;
    const char* Ids;
  };
  // In the mixed row, 7 is no object, "b" has no pluginId, the next has no id and the fourth an
  // empty one, so "a,e" remains. Ids are compared with their case kept, hence "h,H".
  const FCase Cases[] = {
      {"not JSON", "[{\"id\": ", ""},
      {"an object, not an array", R"({"id":"a","pluginId":"p"})", ""},
      {"empty array", "[]", ""},
      {"order kept, bad elements skipped",
       R"([{"id":"a","pluginId":"pa"}, 7, {"id":"b"}, {"pluginId":"pc"}, {"id":"","pluginId":"pd"}, {"id":"e","pluginId":"pe"}])",
       "a,e"},
      {"an id that is no text counts as missing", R"([{"id":5,"pluginId":"p"},{"id":"f","pluginId":"p"}])", "f"},
      {"member names ignoring case", R"([{"ID":"g","PluginID":"pg"}])", "g"},
      {"same id twice is kept twice", R"([{"id":"h","pluginId":"p"},{"id":"H","pluginId":"p"}])", "h,H"},
  };
  for (const FCase& Case : Cases) {
    const std::string Path = WriteTemp(Case.Text);
    EXPECT_EQ(Ids(LoadDemos(Path)), Case.Ids) << Case.Name;
    std::filesystem::remove(Path);
  }
  EXPECT_TRUE(LoadDemos("/nonexistent/demos.json").empty());
}

TEST(Demos, FieldsAndThePresentationObject) {
  // Entries b and c carry wrong types in optional fields, yet all three must load: only those
  // fields fall back.
  const std::string Path = WriteTemp(R"([
    {"id":"a","pluginId":"pa","word":"demoA","picture":"/pic/a","page":"/cfg/a","pageLink":true,
     "presentation":{"camera":"front","scale":2}},
    {"id":"b","pluginId":"pb","pageLink":"yes","presentation":{}},
    {"id":"c","pluginId":"pc","presentation":[1,2]}])");
  const std::vector<FDemo> Demos = LoadDemos(Path);
  std::filesystem::remove(Path);
  // Fatal on purpose, since the indexing below needs three entries.
  ASSERT_EQ(Demos.size(), 3u);
  EXPECT_EQ(Demos[0].Word, "demoA");
  EXPECT_EQ(Demos[0].Picture, "/pic/a");
  EXPECT_EQ(Demos[0].Page, "/cfg/a");
  EXPECT_TRUE(Demos[0].PageLink);
  ASSERT_TRUE(Demos[0].Presentation);
  EXPECT_EQ((*Demos[0].Presentation)["camera"], "front");
  EXPECT_FALSE(Demos[1].PageLink);        // a text is no boolean
  EXPECT_FALSE(Demos[1].Presentation);    // an empty object counts as none
  EXPECT_FALSE(Demos[2].Presentation);    // an array is no object
  const FDemo Copy = Demos[0];
  EXPECT_EQ(Copy.Presentation.get(), Demos[0].Presentation.get());  // copies share it
}
