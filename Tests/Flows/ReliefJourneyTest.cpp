// The sauna cabin demo stands behind a stone terrace whose material asks for relief: once the
// model is open the terrace gets its fine surface on top, while the person still walks on the
// flat terrace under it.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Scene/LumivalePlacedScene.h"
#include "Scene/LumivaleScene.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"

TEST(ReliefJourney, TheCabinsStoneTerraceGetsItsFineSurface) {
  FAppHarness App;
  App.ToModelList(false);
  App.OpenFromList(LocalText("demoCabin"));
  ALumivalePlacedScene* Placed = App.Mode().GetScene() ? App.Mode().GetScene()->GetPlaced() : nullptr;
  ASSERT_NE(Placed, nullptr);
  const auto Find = [&] {
    std::vector<UProceduralMeshComponent*> Found;
    Placed->GetComponents(Found);
    return Found.empty() ? nullptr : Found.front();
  };
  ASSERT_TRUE(App.Until([&] { return Find() != nullptr; }, 20.0));
  UStaticMeshComponent* Terrace = nullptr;
  std::vector<UStaticMeshComponent*> Parts;
  Placed->GetComponents(Parts);
  for (UStaticMeshComponent* Part : Parts)
    if (Part->GetName() == "Stone terrace") Terrace = Part;
  ASSERT_NE(Terrace, nullptr);
  EXPECT_FALSE(Terrace->CastShadow);
  EXPECT_TRUE(Terrace->IsCollisionEnabled());
  UProceduralMeshComponent* Relief = Find();
  EXPECT_FALSE(Relief->IsCollisionEnabled());
  // 3 x 1.2 m of terrace in sections of about a metre, between 0.3 and 3 cm over the flat top.
  EXPECT_GE(Relief->GetNumSections(), 6);
  const FBox Flat = Terrace->GetWorldBounds(), Fine = Relief->GetWorldBounds();
  EXPECT_NEAR(Fine.Min.X, Flat.Min.X, 0.01);
  EXPECT_NEAR(Fine.Max.Y, Flat.Max.Y, 0.01);
  EXPECT_GE(Fine.Min.Z, Flat.Max.Z + 0.3 - 1e-3);
  EXPECT_LE(Fine.Max.Z, Flat.Max.Z + 3.0 + 1e-3);
}
