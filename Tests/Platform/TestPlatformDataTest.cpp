#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "SampleOrganization.h"

namespace {

// The demos the application ships must be the ones the test platform exports, or a demo tile
// opened against it would fail.
TEST(TestPlatformDataTest, TheShippedDemosAreTheOnesTheTestPlatformServes) {
  std::ifstream In(std::string(LUMIVALE_CONTENT_DIR) + "/Platform/demos.json");
  ASSERT_TRUE(In) << "no demos.json in the content folder";
  const std::string Text((std::istreambuf_iterator<char>(In)), {});
  const auto Shipped = nlohmann::json::parse(Text, nullptr, false);
  const auto Served = nlohmann::json::parse(MakeDemosJson(MakeSampleData()), nullptr, false);
  ASSERT_TRUE(Shipped.is_array());
  ASSERT_EQ(Shipped.size(), Served.size());
  for (size_t i = 0; i < Served.size(); ++i) {
    for (const char* Key : {"id", "pluginId", "picture"}) EXPECT_EQ(Shipped[i].value(Key, ""), Served[i].value(Key, "")) << Key;
  }
}

}  // namespace
