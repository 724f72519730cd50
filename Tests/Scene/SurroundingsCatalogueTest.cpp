/*
 * Checks how the catalogue of surfaces, plants and looks is read from JSON, how a model's own
 * settings are read from its extras, and how the two are combined. ParseCatalogue and
 * ReadSurroundingsExtra replace or leave out bad values instead of failing.
 * ChooseSurroundingsSettings then picks the settings to start from, and ApplySurroundingsOverrides
 * lays the panel's choices over them, taking looks and pad defaults from the catalogue.
 * CatalogueText feeds two tests, so a change to it moves the expected numbers in both. The last
 * test reads the real catalogue through GetCatalogue.
 */
#include <gtest/gtest.h>

#include "Scene/LumivaleSurroundingsCatalogue.h"

namespace {

FJsonValue Json(const char* Text) { return FJson::Parse(Text).value(); }
// The catalogue needs the JSON type that keeps keys in the order of the file, because of two plant
// kinds named alike the later one counts. The other JSON type is enough for a model's settings.
FOrderedJsonValue CatalogueJson(const char* Text) { return FOrderedJsonValue::parse(Text); }

// Good entries mixed with broken ones: a limit too large for 32 bits, a number written as text,
// ids that differ only in case, a pad surface that no entry defines, and plant kinds without a
// usable list of shapes.
const char* CatalogueText = R"({
  "catalogue": "outdoors-1",
  "maxPlants": 1e12,
  "surfaces": [
    {"id": "Grass", "word": "surface.grass", "file": "Surroundings/Grass/grass.gltf", "tileCm": 300},
    {"word": "no id"}, {"id": ""},
    {"id": "gravel", "file": "Surroundings/Gravel/gravel.gltf"},
    {"id": "GRASS", "file": "Surroundings/Grass/grass-2.gltf", "tileCm": "120"}
  ],
  "padSurfaces": ["gravel", "marble"],
  "pad": {"edge": "gravel", "margin": 0.1},
  "indoors": {"preset": "courtyard"},
  "plants": {
    "Birch": {"shapes": ["Plants/birch.glb#Birch1", "Plants/birch.glb#Birch2"], "cullCm": 9000},
    "none": {"shapes": []},
    "pine": {"shapes": "not a list"}
  },
  "presets": [
    {"id": "meadow", "word": "look.meadow", "description": {"seed": 7, "ground": {"surface": "grass"},
      "layers": [{"id": "trees", "plants": [{"kind": "birch"}], "band": {"from": 1, "to": 3}, "density": 0.5, "most": 10}]}},
    {"id": "", "word": "skipped"},
    {"id": "courtyard", "description": {"pad": {"surface": "gravel"}}}
  ]
})";

TEST(SurroundingsCatalogueTest, ReadsTheFileLenientlyAndSkipsWhatBreaksItsRules) {
  const FSurroundingsCatalogue C = ParseCatalogue(CatalogueJson(CatalogueText));
  EXPECT_EQ(C.SurfaceIds, (std::vector<std::string>{"Grass", "gravel", "GRASS"})) << "both ids stay in the list";
  ASSERT_TRUE(FindSurface(C, "grass"));
  EXPECT_EQ(FindSurface(C, "grass")->File, "Surroundings/Grass/grass-2.gltf") << "the later entry replaces";
  EXPECT_EQ(FindSurface(C, "grass")->TileCm, 120) << "a number written as text";
  EXPECT_EQ(FindSurface(C, "Gravel")->TileCm, 250) << "the default tile";
  // Marble is dropped because the list of surfaces has no such id.
  EXPECT_EQ(C.PadSurfaceIds, (std::vector<std::string>{"gravel"}));
  // 1e12 does not fit a 32-bit integer and is held at its maximum. A plain cast of such a number
  // would be undefined.
  EXPECT_EQ(C.MaxPlants, 2147483647);
  EXPECT_EQ(C.PadEdge, "gravel");
  EXPECT_FLOAT_EQ(C.PadMargin, 0.1f);
  EXPECT_EQ(C.CatalogueName, "outdoors-1");
  EXPECT_EQ(C.IndoorsPreset, "courtyard");
  ASSERT_TRUE(FindPlantKind(C, "birch"));
  EXPECT_EQ(FindPlantKind(C, "BIRCH")->Shapes.size(), 2u);
  EXPECT_EQ(FindPlantKind(C, "BIRCH")->CullCm, 9000);
  EXPECT_EQ(FindPlantKind(C, "none"), nullptr) << "a kind without shapes";
  EXPECT_EQ(FindPlantKind(C, "pine"), nullptr);
  ASSERT_EQ(C.Presets.size(), 2u);
  // The description names no preset, so the name is filled in from the entry's id.
  EXPECT_EQ(C.Presets[0].Settings.Preset, "meadow");
  EXPECT_EQ(C.Presets[0].Settings.Seed, 7);

  // A negative limit becomes 0, a missing one 4000, and a fraction is cut, not rounded: 12.9 gives
  // 12.
  const std::pair<const char*, int32_t> Limits[] = {{R"({"maxPlants": -5})", 0}, {R"({})", 4000}, {R"({"maxPlants": 12.9})", 12}};
  for (const auto& [Text, Most] : Limits) EXPECT_EQ(ParseCatalogue(CatalogueJson(Text)).MaxPlants, Most) << Text;
  // A list at the top, where an object belongs, gives an empty catalogue and no exception.
  EXPECT_TRUE(ParseCatalogue(CatalogueJson("[1]")).Surfaces.empty());
}

TEST(SurroundingsCatalogueTest, OfTwoPlantKindsNamedAlikeTheLaterInTheFileCounts) {
  // Both orders: a reader that sorts the names would answer the same for both.
  const std::pair<const char*, float> Files[] = {
      {R"({"plants": {"oak": {"shapes": ["a.glb#A"], "cullCm": 1}, "Oak": {"shapes": ["b.glb#B"], "cullCm": 2}}})", 2},
      {R"({"plants": {"Oak": {"shapes": ["b.glb#B"], "cullCm": 2}, "oak": {"shapes": ["a.glb#A"], "cullCm": 1}}})", 1}};
  for (const auto& [Text, Cull] : Files) {
    const FSurroundingsCatalogue C = ParseCatalogue(CatalogueJson(Text));
    ASSERT_TRUE(FindPlantKind(C, "OAK")) << Text;
    EXPECT_EQ(FindPlantKind(C, "OAK")->CullCm, Cull) << Text;
    // The two spellings share one entry, so the later kind replaces the earlier one as a whole.
    EXPECT_EQ(C.PlantKinds.size(), 1u);
  }
}

TEST(SurroundingsSettingsTest, ReadsTheModelsExtraWithItsDefaultsAndLimits) {
  const FJsonValue Extras = Json(R"({"korvix_surroundings": {"version": 1.9, "seed": -3, "preset": "meadow",
      "ground": {"surface": "grass"}, "pad": {"surface": "gravel", "margin": "0.2"},
      "building": {"id": "b", "version": "3", "file": "/files/b.glb", "size": {"width_mm": 12000, "height_mm": 8000}, "front": "-Z"},
      "clear": {"margin": 1.5, "reach": 4},
      "layers": [{"plants": [{"kind": "birch", "weight": 2}, {"kind": ""}, 5], "density": 1.7, "sizeJitter": 2, "most": 1e11},
                 "not a layer", {"blocksView": false, "blocksSun": "true", "spacing": 3}]}})");
  const std::optional<FSurroundingsSettings> S = ReadSurroundingsExtra(Extras);
  // Version 1.9 is accepted, while 2 and a missing version are refused further down.
  ASSERT_TRUE(S);
  EXPECT_EQ(S->Seed, 0);
  EXPECT_EQ(S->Ground, "grass");
  ASSERT_TRUE(S->Pad);
  EXPECT_FLOAT_EQ(S->Pad->Margin, 0.2f);
  ASSERT_TRUE(S->Building);
  EXPECT_FALSE(S->Building->bFront);
  // Sizes come in millimetres and are kept in centimetres: 12000 mm is 1200 cm.
  EXPECT_FLOAT_EQ(S->Building->WidthCm, 1200);
  EXPECT_FLOAT_EQ(S->Reach, 4);
  // The text between the two objects is skipped and leaves no gap, so Layers[1] is the third entry
  // of the list.
  ASSERT_EQ(S->Layers.size(), 2u);
  const FSurroundingsLayer& First = S->Layers[0];
  EXPECT_EQ(First.Plants.size(), 2u) << "an empty kind is kept, a non-object entry is not";
  EXPECT_EQ(First.Plants[1].Weight, 1);
  // Values out of range are pulled to the nearest limit and the layer is kept: density 1.7 to 1,
  // size jitter 2 to 0.9, and most 1e11 to the largest 32-bit integer.
  EXPECT_EQ(First.Density, 1);
  EXPECT_FLOAT_EQ(First.SizeJitter, 0.9f);
  EXPECT_EQ(First.Most, 2147483647);
  // The first layer names neither flag and so shows the defaults: it blocks the view but not the
  // sun. The second sets both the other way round, one of them as text.
  EXPECT_TRUE(First.bBlocksView);
  EXPECT_FALSE(First.bBlocksSun);
  EXPECT_FALSE(S->Layers[1].bBlocksView);
  EXPECT_TRUE(S->Layers[1].bBlocksSun);
  EXPECT_EQ(S->Layers[1].Spacing, 3);

  const char* Unset[] = {R"({"korvix_surroundings": {"version": 2}})", R"({"korvix_surroundings": {"seed": 4}})", R"({"other": 1})",
                         R"({"korvix_surroundings": 1})"};
  for (const char* Text : Unset) EXPECT_FALSE(ReadSurroundingsExtra(Json(Text))) << Text;
  // Each of these breaks one rule: a file path without a leading slash, a width of 0, and no id.
  const char* NoBuilding[] = {R"({"id": "b", "version": "1", "file": "files/b.glb", "size": {"width_mm": 1, "height_mm": 1}})",
                              R"({"id": "b", "version": "1", "file": "/b.glb", "size": {"width_mm": 0, "height_mm": 1}})",
                              R"({"version": "1", "file": "/b.glb", "size": {"width_mm": 1, "height_mm": 1}})"};
  for (const char* Text : NoBuilding) {
    const FJsonValue Object = Json((std::string(R"({"building": )") + Text + "}").c_str());
    // The parser returns the settings themselves and not an optional, so a broken building shows
    // as an unset field.
    EXPECT_FALSE(ParseSurroundingsSettings(&Object).Building) << Text;
  }
}

TEST(SurroundingsOverridesTest, ThePanelsChoicesAreLaidOverTheModelsSettings) {
  const FSurroundingsCatalogue C = ParseCatalogue(CatalogueJson(CatalogueText));
  FSurroundingsSettings Model;
  Model.Seed = 99;
  Model.Building = FSurroundingsBuilding{"b", "1", "/b.glb", 100, 100, true};
  Model.Layers.push_back({"empty", {{"birch", 1}}, 0, 2, 0.5f, 1, 0, 0, true, false});  // most 0

  // Nothing chosen and both factors 1: unchanged, even the layer that would be dropped.
  const auto Same = ApplySurroundingsOverrides(Model, {}, C);
  ASSERT_TRUE(Same);
  EXPECT_EQ(Same->Layers.size(), 1u);

  // A look keeps the model's seed and building; its layers scale with the factors.
  FSurroundingsOverrides Look;
  Look.Look = "MEADOW";
  Look.DensityFactor = 3;   // acts as 2
  Look.ReachFactor = 0.2f;  // acts as 0.5
  const auto Meadow = ApplySurroundingsOverrides(Model, Look, C);
  ASSERT_TRUE(Meadow);
  // The meadow look has a seed of its own, 7, which must not replace the model's 99.
  EXPECT_EQ(Meadow->Seed, 99);
  EXPECT_TRUE(Meadow->Building);
  EXPECT_EQ(Meadow->Ground, "grass");
  ASSERT_EQ(Meadow->Layers.size(), 1u);
  // The look's layer has density 0.5, most 10 and a band up to 3. With the factors held at 2 and
  // 0.5 that gives 1.0, 20 and 1.5; a density factor of 3 taken as it stands would give a most of
  // 30.
  EXPECT_EQ(Meadow->Layers[0].Density, 1.0f);
  EXPECT_EQ(Meadow->Layers[0].Most, 20);
  EXPECT_FLOAT_EQ(Meadow->Layers[0].BandTo, 1.5f);

  // The pad choice takes the catalogue's edge and margin; the building can be switched off.
  FSurroundingsOverrides Pad;
  Pad.Pad = "gravel";
  Pad.bBuilding = false;
  const auto Padded = ApplySurroundingsOverrides(Model, Pad, C);
  ASSERT_TRUE(Padded && Padded->Pad);
  EXPECT_EQ(Padded->Pad->Edge, "gravel");
  EXPECT_FLOAT_EQ(Padded->Pad->Margin, 0.1f);
  EXPECT_FALSE(Padded->Building);
  // Both factors are still 1 here, but as soon as anything is chosen the layers are gone through,
  // and the one kept in the unchanged case above is dropped.
  EXPECT_TRUE(Padded->Layers.empty()) << "a layer of most 0 goes";

  // Nothing left to show: not set.
  FSurroundingsOverrides NoPad;
  NoPad.Pad = "";
  NoPad.bBuilding = false;
  // The seed is still 99, but a seed alone shows nothing and does not keep the settings alive.
  EXPECT_FALSE(ApplySurroundingsOverrides(Model, NoPad, C));

  // A huge most with a density factor stays within MaxPlants, in double.
  FSurroundingsSettings Huge = Model;
  // Twice this is 4294967294, which would overflow a 32-bit integer. The catalogue's limit, itself
  // cut from 1e12, brings it back to 2147483647.
  Huge.Layers[0].Most = 2147483647;
  FSurroundingsOverrides Double;
  Double.DensityFactor = 2;
  EXPECT_EQ(ApplySurroundingsOverrides(Huge, Double, C)->Layers[0].Most, 2147483647);

  // An interior without settings takes the indoors look; without that look, nothing.
  EXPECT_EQ(ChooseSurroundingsSettings(std::nullopt, true, C)->Preset, "courtyard");
  EXPECT_FALSE(ChooseSurroundingsSettings(std::nullopt, false, C));
  EXPECT_FALSE(ChooseSurroundingsSettings(std::nullopt, true, FSurroundingsCatalogue()));
  // A model's own settings win over the indoors look, even for an interior.
  EXPECT_EQ(ChooseSurroundingsSettings(Model, true, C)->Seed, 99);
}

TEST(SurroundingsCatalogueTest, TheShippedCatalogueHasItsSurfacesPlantsAndLooks) {
  const FSurroundingsCatalogue& C = GetCatalogue();
  // Every call must give the same object, since callers keep references into it.
  EXPECT_EQ(&C, &GetCatalogue());
  // These are lower bounds, so the catalogue can grow without a change here.
  EXPECT_GE(C.SurfaceIds.size(), 3u);
  EXPECT_GE(C.PadSurfaceIds.size(), 2u);
  EXPECT_GE(C.PlantKinds.size(), 6u);
  for (const auto& [Name, Kind] : C.PlantKinds) EXPECT_GE(Kind.Shapes.size(), 2u) << Name;
  EXPECT_GE(C.Presets.size(), 3u);
  EXPECT_TRUE(ChooseSurroundingsSettings(std::nullopt, true, C)) << "the indoors look exists";
}

}  // namespace
