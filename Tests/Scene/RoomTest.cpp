#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Character/PlayerControlComponent.h"
#include "SampleRooms.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/PostProcessComponent.h"
#include "SceneTestWorld.h"
#include "World/Controller.h"

namespace {

using EKind = FSampleRoomPart::EKind;

FBox BoxOf(const FSampleRoomPart& Part) {
  return FBox({Part.Min[0], Part.Min[1], Part.Min[2]}, {Part.Max[0], Part.Max[1], Part.Max[2]});
}

// The room parts and the model box as the scene would collect them, without components.
struct FRoomInputs {
  std::vector<FRoomPart> Parts;
  FBox Model;
  FPlanRect Slab;
};

FRoomInputs InputsOf(const FSampleRoom& Room) {
  FRoomInputs In;
  std::vector<FTaggedPartBox> Tagged;
  for (const FSampleRoomPart& Part : Room.Parts) {
    if (Part.Kind == EKind::Model) In.Model += BoxOf(Part);
    if (Part.Kind == EKind::Slab) Tagged.push_back({ELumivalePartType::Slab, BoxOf(Part)});
    if (Part.Kind == EKind::Room) In.Parts.push_back({nullptr, Part.Face, MaterialRoleOf(Part.Piece), BoxOf(Part)});
  }
  In.Slab = SlabRectOfBoxes(Tagged);
  return In;
}

FRoomBox FitSampleRoom(const FSampleRoom& Room, std::vector<FRoomPartBox>& PartBoxes) {
  const FRoomInputs In = InputsOf(Room);
  return FitRoomToWalls(MakeRoomBox(In.Model, In.Slab, 165.0f), In.Parts, PartBoxes);
}

// A world with the scene, the surroundings, a room actor and a player whose camera stands where
// the test puts the controller (there is no pawn).
struct FRoomWorld : FSceneTestWorld {
  ALumivaleRoom* Room = nullptr;
  ALumivaleSurroundings* Surroundings = nullptr;
  APlayerController* Player = nullptr;
  FRoomWorld() {
    Surroundings = World.SpawnActor<ALumivaleSurroundings>();
    Room = World.SpawnActor<ALumivaleRoom>();
    Player = World.SpawnActor<APlayerController>();
    UPlayerControlComponent::Get(Player);
  }
  void Load(const FSampleRoom& Sample, const std::string& SceneExtras = "") {
    FGlbModel Model = RoomGlb(Sample, {0.5f, 0.5f, 0.5f, 1});
    if (!SceneExtras.empty()) Model.SceneExtrasJson = SceneExtras;
    Scene->LoadSceneBytes(Sample.Name, BuildGlb(Model), 1);
    ASSERT_TRUE(PumpUntilAnswers(1));
    ASSERT_TRUE(Events.back().bOk);
  }
  std::set<std::string> CutAwayNames(const FVector& Point) const {
    std::set<std::string> Names;
    for (const UPrimitiveComponent* Part : Room->CutAwayPartsFrom(Point)) Names.insert(Part->GetName());
    return Names;
  }
  std::set<std::string> HiddenNames() const {
    std::set<std::string> Names;
    for (const auto& Part : Player->HiddenPrimitiveComponents)
      if (Part.Get()) Names.insert(Part.Get()->GetName());
    return Names;
  }
  UStaticMeshComponent* Part(const std::string& Name) const {
    std::vector<UStaticMeshComponent*> Parts;
    Scene->GetPlaced()->GetComponents(Parts);
    for (UStaticMeshComponent* P : Parts)
      if (P->GetName() == Name) return P;
    return nullptr;
  }
};

const std::set<std::string> WindowWall = {"Window wall below", "Window wall above", "Window wall left", "Window wall right",
                                          "Window sill", "Window head", "Glass"};

std::set<std::string> Union(std::set<std::string> A, const std::set<std::string>& B) {
  A.insert(B.begin(), B.end());
  return A;
}

}  // namespace

TEST(RoomBoxTest, GeneratedRoomsFitTheirWalls) {
  const struct {
    FSampleRoom Room;
    FVector2D Min, Max;
    float Ceiling;
  } Cases[] = {
      {SampleRooms::Closed(), {-200, -150}, {200, 150}, 260},
      // No wall on -x: that side stays on the slab's edge.
      {SampleRooms::OpenOnOneSide(), {-200, -150}, {200, 150}, 260},
      // The inner corner's walls share their face names with the outer walls, which come later
      // and decide where the sides stand.
      {SampleRooms::LShaped(), {-200, -150}, {200, 150}, 260},
  };
  for (const auto& Case : Cases) {
    std::vector<FRoomPartBox> PartBoxes;
    const FRoomBox Box = FitSampleRoom(Case.Room, PartBoxes);
    SCOPED_TRACE(Case.Room.Name);
    ASSERT_TRUE(Box.bIsValid);
    EXPECT_EQ(Box.Min, Case.Min);
    EXPECT_EQ(Box.Max, Case.Max);
    EXPECT_FLOAT_EQ(Box.Floor, 0);
    EXPECT_FLOAT_EQ(Box.Ceiling, Case.Ceiling);
    EXPECT_FLOAT_EQ(Box.WallThickness, 20);
    EXPECT_FLOAT_EQ(Box.EyeHeight, 165);
    // The model stands against +x; the window wall is the flank.
    EXPECT_EQ(Box.BackSide, ERoomSide::MaxX);
    EXPECT_EQ(Box.FlankSide, ERoomSide::MinY);
    EXPECT_EQ(PartBoxes.size(), InputsOf(Case.Room).Parts.size());
  }

  // In the L the inner walls take the sides of their faces' outer walls.
  std::vector<FRoomPartBox> PartBoxes;
  FitSampleRoom(SampleRooms::LShaped(), PartBoxes);
  ASSERT_GE(PartBoxes.size(), 2u);
  EXPECT_EQ(PartBoxes[0].Side, ERoomSide::MaxX);
  EXPECT_EQ(PartBoxes[1].Side, ERoomSide::MaxY);
  EXPECT_FALSE(PartBoxes.back().bHasSide);  // the ceiling has no face
}

TEST(RoomBoxTest, BackSideCeilingAndRefusals) {
  const FPlanRect NoSlab;
  // Invalid model or no eye height: no room.
  EXPECT_FALSE(MakeRoomBox(FBox(), NoSlab, 160).bIsValid);
  EXPECT_FALSE(MakeRoomBox(FBox({0, 0, 0}, {1, 1, 1}), NoSlab, 0).bIsValid);

  // A model centred in a square slab: every clearance and length equal, +x stays the back.
  FPlanRect Square{-300, -300, 300, 300, true, 5};
  FRoomBox Centred = MakeRoomBox(FBox({-100, -100, 5}, {100, 100, 90}), Square, 160);
  EXPECT_EQ(Centred.BackSide, ERoomSide::MaxX);
  EXPECT_EQ(Centred.FlankSide, ERoomSide::MinY);
  EXPECT_FLOAT_EQ(Centred.Floor, 5);
  // Close to -y and long along x: -y is the back, its quarter turn -x the flank.
  FRoomBox AgainstMinY = MakeRoomBox(FBox({-250, -295, 5}, {250, -200, 90}), Square, 160);
  EXPECT_EQ(AgainstMinY.BackSide, ERoomSide::MinY);
  EXPECT_EQ(AgainstMinY.FlankSide, ERoomSide::MinX);

  // The ceiling: the lowest ceiling bottom, else the highest plain top, else the floor.
  const FRoomBox Start = MakeRoomBox(FBox({-100, -100, 0}, {100, 100, 90}), Square, 160);
  std::vector<FRoomPartBox> Boxes;
  const FRoomPart Wall{nullptr, "north", ERoomPiece::Other, FBox({300, -300, 0}, {320, 300, 270})};
  const FRoomPart Trim{nullptr, "", ERoomPiece::Trim, FBox({0, 0, 0}, {1, 1, 400})};
  const FRoomPart Ceiling{nullptr, "", ERoomPiece::Ceiling, FBox({-300, -300, 250}, {300, 300, 260})};
  EXPECT_FLOAT_EQ(FitRoomToWalls(Start, {Wall, Ceiling}, Boxes).Ceiling, 250);
  EXPECT_FLOAT_EQ(FitRoomToWalls(Start, {Wall}, Boxes).Ceiling, 270);
  EXPECT_FLOAT_EQ(FitRoomToWalls(Start, {Trim}, Boxes).Ceiling, 5);  // the slab's top
  EXPECT_FALSE(FitRoomToWalls(Start, {}, Boxes).bIsValid);
  EXPECT_TRUE(Boxes.empty());
  // Two plain parts of one face on different walls: the later one decides.
  const FRoomPart Other{nullptr, "NORTH", ERoomPiece::Other, FBox({-320, -300, 0}, {-300, 300, 270})};
  const FRoomBox Moved = FitRoomToWalls(Start, {Wall, Other}, Boxes);
  EXPECT_DOUBLE_EQ(Moved.Min.X, -300);
  EXPECT_DOUBLE_EQ(Moved.Max.X, 300);
  EXPECT_EQ(Boxes[0].Side, ERoomSide::MinX);
}

TEST(RoomShotsTest, ShotsStandInsideTheRoomAndLookAtTheModel) {
  const FRoomInputs In = InputsOf(SampleRooms::Closed());
  std::vector<FRoomPartBox> PartBoxes;
  FRoomBox Box = FitSampleRoom(SampleRooms::Closed(), PartBoxes);
  // A window on the back wall (parallel to it) falls back to the back side's quarter turn.
  FRoomBox WindowOnBack = Box;
  WindowOnBack.FlankSide = ERoomSide::MaxX;
  for (const FRoomBox& Room : {Box, WindowOnBack}) {
    const std::vector<FLumivaleShot> Shots = MakeRoomShots(Room, In.Model, float(DegreesToRadians(45)), 16.0f / 9.0f);
    ASSERT_EQ(Shots.size(), 4u);
    for (int I = 0; I < 3; ++I) {
      EXPECT_TRUE(IsInsideRoom(Room, Shots[I].Position)) << Shots[I].Name;
      EXPECT_DOUBLE_EQ(Shots[I].Position.Z, 165);
      // Turned towards the model: its centre lies within 60 degrees of the view.
      const FVector ToModel = (In.Model.GetCenter() - Shots[I].Position).GetSafeNormal();
      EXPECT_GT(Shots[I].Rotation.Vector().Dot(FVector(ToModel.X, ToModel.Y, 0).GetSafeNormal()), 0.5) << Shots[I].Name;
    }
    // From the front wall (-x), 0.35 of the eye height in: corner on +y (away from the window).
    EXPECT_NEAR(Shots[0].Position.X, -200 + 0.35 * 165, 1e-4);
    EXPECT_NEAR(Shots[0].Position.Y, 150 - 0.35 * 165, 1e-4);
    EXPECT_NEAR(Shots[1].Position.Y, 0, 1e-9);
    EXPECT_NEAR(Shots[2].Position.Y, -150 + 0.35 * 165, 1e-4);
    // Above the room, looking down at its middle.
    EXPECT_GT(Shots[3].Position.Z, Room.Ceiling);
    EXPECT_DOUBLE_EQ(Shots[3].Rotation.Pitch, -89);
    EXPECT_NEAR(Shots[3].Position.Y, 0, 1e-6);
  }
  EXPECT_TRUE(MakeRoomShots(FRoomBox(), In.Model, 0.8f, 1.7f).empty());
  EXPECT_EQ(RoomCornerShot(Box, In.Model).Position, MakeRoomShots(Box, In.Model, 0.8f, 1.7f)[0].Position);
}

TEST(RoomCutAwayTest, CameraPlacesDecideWhichWallsAndCeilingLeaveTheView) {
  FRoomWorld W;
  W.Load(SampleRooms::Closed());
  ASSERT_TRUE(CountRoomParts(*W.Scene));
  const FRoomBox Box = W.Room->FitToScene(W.Scene, true, 165);
  ASSERT_TRUE(W.Room->HasRoom());
  EXPECT_EQ(Box.Min, FVector2D(-200, -150));
  EXPECT_FLOAT_EQ(Box.Ceiling, 260);

  const struct {
    const char* Where;
    FVector Camera;
    std::set<std::string> CutAway;
  } Cases[] = {
      {"inside", {0, 0, 150}, {}},
      {"on the front wall's plane", {-200, 0, 150}, {}},
      {"just beyond the front wall", {-200.01, 0, 150}, {"Front wall"}},
      {"behind the back wall", {400, 0, 150}, {"Back wall"}},
      {"beyond the window wall", {0, -500, 150}, WindowWall},
      {"in front and to the window side", {-600, -600, 150}, Union(WindowWall, {"Front wall"})},
      {"above the ceiling", {0, 0, 400}, {"Ceiling"}},
      {"above and behind", {600, 0, 800}, {"Ceiling", "Back wall"}},
  };
  for (const auto& Case : Cases) EXPECT_EQ(W.CutAwayNames(Case.Camera), Case.CutAway) << Case.Where;

  // The player's view follows the camera: hidden while beyond, back when inside again.
  W.Player->SetActorLocation({600, 0, 800});
  W.Step();
  EXPECT_EQ(W.HiddenNames(), (std::set<std::string>{"Ceiling", "Back wall"}));
  UStaticMeshComponent* Back = W.Part("Back wall");
  ASSERT_NE(Back, nullptr);
  EXPECT_TRUE(Back->CastShadow);  // cut away from the view only
  EXPECT_TRUE(Back->IsCollisionEnabled());
  W.Player->SetActorLocation({0, 0, 150});
  W.Step();
  EXPECT_TRUE(W.HiddenNames().empty());

  // Clearing the scene takes the parts off the player's list and ends the room.
  W.Player->SetActorLocation({600, 0, 800});
  W.Step();
  EXPECT_FALSE(W.HiddenNames().empty());
  W.Scene->ClearScene();
  EXPECT_FALSE(W.Room->HasRoom());
  EXPECT_TRUE(W.Player->HiddenPrimitiveComponents.empty());
}

TEST(RoomCutAwayTest, RoomOffHidesThePartsAndOtherModelsHaveNoRoom) {
  FRoomWorld W;
  W.Load(SampleRooms::OpenOnOneSide());
  W.Room->FitToScene(W.Scene, false, 165);
  EXPECT_FALSE(W.Room->HasRoom());
  UStaticMeshComponent* Ceiling = W.Part("Ceiling");
  ASSERT_NE(Ceiling, nullptr);
  EXPECT_TRUE(Ceiling->IsHiddenInGame());
  EXPECT_FALSE(Ceiling->CastShadow);
  EXPECT_FALSE(Ceiling->IsCollisionEnabled());
  W.Room->FitToScene(W.Scene, true, 165);
  EXPECT_TRUE(W.Room->HasRoom());
  EXPECT_FALSE(Ceiling->IsHiddenInGame());
  EXPECT_TRUE(Ceiling->CastShadow);
  // Open on -x: from far out there, no wall is in the way.
  EXPECT_TRUE(W.CutAwayNames({-900, 0, 150}).empty());

  FRoomWorld V;
  V.Load(SampleRooms::Closed(), R"({"korvix_indoors": {"version": 2}})");
  EXPECT_FALSE(CountRoomParts(*V.Scene));
  V.Room->FitToScene(V.Scene, true, 165);
  EXPECT_FALSE(V.Room->HasRoom());
  EXPECT_TRUE(V.Room->CutAwayPartsFrom({-900, 0, 150}).empty());
}

TEST(RoomCutAwayTest, PlacedRoomPartsAskForTheirDistanceFields) {
  FRoomWorld W;
  W.Load(SampleRooms::Closed());
  // Every part's mesh is queued as it is finished; the build ends with a field in each.
  EXPECT_TRUE(W.Pump([] { return !IsBounceLightPending(); }));
  UStaticMeshComponent* Back = W.Part("Back wall");
  ASSERT_NE(Back, nullptr);
  EXPECT_TRUE(Back->GetStaticMesh()->GetDistanceField());
}

TEST(LightMeterTest, ReadingsAgreeOrClearAndTheMedianHasItsHysteresis) {
  EXPECT_FALSE(LuminanceToEv100(0, 0.78f));
  EXPECT_FALSE(LuminanceToEv100(-1, 0.78f));
  // 100 cd/m2 through the usual lens: about EV 9.1.
  ASSERT_TRUE(LuminanceToEv100(100, 0.78f));
  EXPECT_NEAR(*LuminanceToEv100(100, 0.78f), std::log2(0.78 * 100 * 1.2820513) + 2.473931, 1e-4);
  EXPECT_EQ(KeepCloseEv(3.0f, 3.5f), std::optional<float>(3.5f));
  EXPECT_FALSE(KeepCloseEv(3.0f, 3.51f));
  EXPECT_FALSE(KeepCloseEv(std::nullopt, 3.0f));
  EXPECT_FALSE(KeepCloseEv(3.0f, std::nullopt));

  const struct {
    std::vector<std::optional<float>> Distances;
    float Length;
    bool bWide, bOpen;
  } Cases[] = {
      {{}, 100, true, true},
      {{10.0f, 10.0f, 10.0f}, 0, false, true},
      {{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, 100, true, true},
      // A median of 0.3 L: closed in stays closed in, open stays open.
      {{30.0f, 30.0f, 30.0f, 90.0f, 5.0f}, 100, true, false},
      {{30.0f, 30.0f, 30.0f, 90.0f, 5.0f}, 100, false, true},
      {{20.0f, 40.0f}, 100, false, true},  // the mean of the two middle values
      {{20.0f, 28.0f}, 100, false, false},
  };
  for (const auto& Case : Cases) EXPECT_EQ(MedianAtLeastShare(Case.Distances, Case.Length, Case.bWide), Case.bOpen);
}

TEST(LightMeterTest, TheViewFromInsideIsClosedInUnlessItReachesOutThroughGlassOrOutside) {
  FRoomWorld W;
  W.Load(SampleRooms::Closed());
  W.Room->FitToScene(W.Scene, true, 165);
  ASSERT_TRUE(W.Room->HasRoom());
  UPlayerControlComponent* Control = UPlayerControlComponent::Get(W.Player);
  const struct {
    const char* Where;
    FVector Camera;
    FRotator Look;
    bool bClosedIn;
  } Cases[] = {
      {"inside, a metre from the back wall", {100, 0, 165}, {0, 0, 0}, true},
      {"inside, three metres from the back wall", {-100, 0, 165}, {0, 0, 0}, false},
      {"inside, facing the window wall through the glass", {0, -120, 150}, {0, -90, 0}, false},
      {"outside the room", {-600, 0, 165}, {0, 0, 0}, false},
      {"on the floor's height", {0, 0, 0}, {0, 0, 0}, false},
  };
  for (const auto& Case : Cases) {
    W.Player->SetActorLocation(Case.Camera);
    Control->SetControlRotation(Case.Look);
    W.Room->UpdateIndoorExposure();
    W.Room->UpdateIndoorExposure();  // the verdict settles with its own hysteresis
    EXPECT_EQ(W.Room->IsIndoorsVerdict(), Case.bClosedIn) << Case.Where;
    // Without a renderer no light is metered, so the exposure keeps its full range.
    EXPECT_EQ(W.Surroundings->Exposure->Settings.AutoExposureMinBrightness, -5.0f) << Case.Where;
    EXPECT_EQ(W.Surroundings->Exposure->Settings.AutoExposureMaxBrightness, 15.0f) << Case.Where;
  }
}

TEST(LightMeterTest, WithoutARendererTheMeterGivesNoReadingAndGoesWithTheRoom) {
  FRoomWorld W;
  W.Load(SampleRooms::Closed());
  W.Room->FitToScene(W.Scene, true, 165);
  for (int I = 0; I < 5; ++I) W.Room->UpdateLightMeter(0.25f);
  ASSERT_NE(W.Room->GetLightMeter(), nullptr);
  EXPECT_FALSE(W.Room->GetMeteredEv());
  W.Scene->ClearScene();
  EXPECT_EQ(W.Room->GetLightMeter(), nullptr);
}
