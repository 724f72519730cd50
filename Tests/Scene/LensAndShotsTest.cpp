/*
 * Checks the camera side of a scene with fixed inputs and results worked out by hand. JSON text
 * goes through ParseJson into the readers, whose settings are merged and then given to shots. The
 * lens formulas behind those shots are checked separately against a table of numbers. Apart from
 * the viewport size source, which the lens test sets and must clear again, the tests here share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "Scene/LumivaleCameraSettings.h"
#include "Scene/LumivaleShot.h"

namespace {
// Text that does not parse becomes a default FJsonValue instead of stopping the test, so a typo in
// a record shows up as a failed expectation in the reader's result.
FJsonValue ParseJson(const char* Text) { return FJson::Parse(Text).value_or(FJsonValue()); }
constexpr float Pi = 3.14159265f;
// The f-stop stays unset, which is different from zero: a merge may still fill it from another
// source.
FCameraSettings Fov(float V) { return {V, std::nullopt}; }
}  // namespace

// One bad value rejects the whole record. A valid f-stop of 8 does not rescue a field of view of
// 1.5, and a field of view of 200 in the entry for "web" spoils the record although that entry is
// not the one read into App. Key case is ignored, and a record with nothing in it counts as
// invalid.
TEST(CameraSettingsTest, RecordsAreReadWhole) {
  struct Case {
    const char* Record;
    bool bValid;
    std::optional<float> OwnFov, OwnFStop, AppFov, AppFStop;
  };
  const Case Cases[] = {
      {R"({"fov": 120, "fstop": 1.4})", true, 120.0f, 1.4f, {}, {}},
      {R"({"fov": 120.5})", false, {}, {}, {}, {}},
      {R"({"fstop": 1.3})", false, {}, {}, {}, {}},
      {R"({"fov": 1.5, "fstop": 8})", false, {}, {}, {}, {}},
      {R"({"fstop": "8"})", false, {}, {}, {}, {}},
      {R"({"fov": 40, "programs": []})", false, {}, {}, {}, {}},
      {R"({"fov": 40, "programs": {"web": {"fov": 200}}})", false, {}, {}, {}, {}},
      {R"({"fov": 40, "programs": {"blender": 3}})", false, {}, {}, {}, {}},
      {R"({"programs": {"lumivale": {"fstop": 8}}})", true, {}, {}, {}, 8.0f},
      {R"({"FOV": 50, "Programs": {"Lumivale": {"Fov": 30}, "web": {"fov": 70}}})", true, 50.0f, {}, 30.0f, {}},
      {R"({})", false, {}, {}, {}, {}},
      {R"([1, 2])", false, {}, {}, {}, {}},
  };
  for (const Case& C : Cases) {
    const FCameraLook Look = ReadCameraLook(ParseJson(C.Record));
    EXPECT_EQ(Look.bValid, C.bValid) << C.Record;
    // For a rejected record only the flag is promised, so its values are not compared.
    if (!C.bValid) continue;
    EXPECT_EQ(Look.Own.Fov, C.OwnFov) << C.Record;
    EXPECT_EQ(Look.Own.FStop, C.OwnFStop) << C.Record;
    EXPECT_EQ(Look.App.Fov, C.AppFov) << C.Record;
    EXPECT_EQ(Look.App.FStop, C.AppFStop) << C.Record;
  }
}

// Each value is looked up on its own: the field of view comes from the scene record (40 before the
// code's 60), while the f-stop, which the scene lacks, comes from the code record. A look passed
// as the second argument goes before both, so 25 replaces 40 and 5.6 stays.
TEST(CameraSettingsTest, MergeTakesEachValueFromTheFirstSourceThatHasIt) {
  const FCameraExtras Extras = ReadCameraExtras(ParseJson(R"({"korvix_camera": {
      "scene": {"fov": 40}, "code": {"fov": 60, "fstop": 4, "programs": {"lumivale": {"fstop": 5.6}}}}})"));
  FCameraSettings Merged = MergeCameraSettings(Extras, FCameraLook());
  EXPECT_EQ(Merged.Fov, 40.0f);
  EXPECT_EQ(Merged.FStop, 5.6f);  // this application's entry wins within the code record
  Merged = MergeCameraSettings(Extras, ReadCameraLook(ParseJson(R"({"fov": 25})")));
  EXPECT_EQ(Merged.Fov, 25.0f);
  EXPECT_EQ(Merged.FStop, 5.6f);
  // A broken scene record does not spoil the code record.
  const FCameraExtras Broken = ReadCameraExtras(ParseJson(R"({"korvix_camera": {"scene": {"fov": "wide"}, "code": {"fov": 60}}})"));
  EXPECT_EQ(MergeCameraSettings(Broken, FCameraLook()).Fov, 60.0f);
  EXPECT_EQ(MergeCameraSettings(ReadCameraExtras(ParseJson("{}")), FCameraLook()), EmptyCameraSettings());
  EXPECT_EQ(WithoutFieldOfView({40.0f, 8.0f}), (FCameraSettings{std::nullopt, 8.0f}));
}

// The half horizontal angle is atan(tan(30°) x aspect): at 2:1 that is atan(1.1547) = 0.857072.
// Aspects below 16:9 count as 16:9, which is why 1:1 and 3:2 agree. The fit distance matches 1.1 x
// radius / sin(the smaller half angle): 110 / sin(45°) = 155.563 at aspect 1, and an aspect of 0
// gives the same.
TEST(LensTest, FormulasMatchHandWorkedValues) {
  struct Case {
    const char* Name;
    float Actual, Expected;
  };
  const Case Cases[] = {
      {"half horizontal, 60 at 2:1", FLumivaleLens::HalfHorizontalFov(Fov(60), 2.0f), 0.857072f},
      {"half horizontal, 60 at 1:1", FLumivaleLens::HalfHorizontalFov(Fov(60), 1.0f), 0.798426f},
      {"half horizontal, 60 at 3:2", FLumivaleLens::HalfHorizontalFov(Fov(60), 1.5f), 0.798426f},
      {"half horizontal, no fov", FLumivaleLens::HalfHorizontalFov({}, 2.0f), Pi / 4},
      {"horizontal 16:9 of 60", FLumivaleLens::HorizontalFov169(Fov(60)), 91.492845f},
      {"horizontal 16:9, no fov", FLumivaleLens::HorizontalFov169({}), 90.0f},
      {"horizontal from tan 1 at 1:1", FLumivaleLens::HorizontalFovFromTan(1.0f, 1.0f), 90.0f},
      {"tan half vertical, first aspect", FLumivaleLens::TanHalfVerticalFromHorizontal(90, 2, true, 4), 0.5f},
      {"tan half vertical, second aspect", FLumivaleLens::TanHalfVerticalFromHorizontal(90, 2, false, 4), 0.25f},
      {"tan half vertical 16:9 frame, wide", FLumivaleLens::TanHalfVerticalFor169Frame(90, 2.0f), 1.0f},
      {"tan half vertical 16:9 frame, square", FLumivaleLens::TanHalfVerticalFor169Frame(90, 1.0f), 16.0f / 9.0f},
      {"lerp log halfway", FLumivaleLens::LerpLog(1, 100, 0.5f), 10.0f},
      {"lerp log clamps t", FLumivaleLens::LerpLog(1, 100, 2.0f), 100.0f},
      {"sensor, fit, 2:1", FLumivaleLens::SensorWidthMm(true, 2.0f), 40.5f},
      {"sensor, fit, 1:1", FLumivaleLens::SensorWidthMm(true, 1.0f), 36.0f},
      {"sensor, no fit, 1:1", FLumivaleLens::SensorWidthMm(false, 1.0f), 20.25f},
      {"safe ratio", FLumivaleLens::SafeRatio(3, 2), 1.5f},
      {"safe ratio by zero", FLumivaleLens::SafeRatio(3, 0), 1.0f},
      {"fit distance 16:9", FitDistance(100, Pi / 4, 16.0f / 9.0f), 224.37017f},
      {"fit distance, aspect 0", FitDistance(100, Pi / 4, 0), 155.56349f},
      {"transition, no speed", TransitionSeconds(500, 0), 0.8f},
      {"transition", TransitionSeconds(1000, 1000), 1.4f},
      {"transition, far", TransitionSeconds(1e6f, 10), 3.0f},
      {"smoothstep", Smoothstep(0.25f), 0.15625f},
      {"smoothstep clamps", Smoothstep(2.0f), 1.0f},
      {"auto sensor", AutoSensorWidth(100, 10, 0.5f), 46.42513f},
      {"auto sensor, clamped", AutoSensorWidth(1e5f, 0, 1.5f), 2000.0f},
  };
  // The tolerance is relative with a small absolute part, so 224.37 may be off by about 0.00045
  // while values near zero still have some room.
  for (const Case& C : Cases) EXPECT_NEAR(C.Actual, C.Expected, std::abs(C.Expected) * 2e-6f + 1e-6f) << C.Name;
  EXPECT_FLOAT_EQ(FLumivaleLens::ViewportAspect(), 16.0f / 9.0f);
  // The source is static state of FLumivaleLens. It has to be reset to null below, or later tests
  // would see 2:1 in place of the 16:9 default.
  FLumivaleLens::SetViewportSizeSource([] { return FIntPoint{800, 400}; });
  EXPECT_FLOAT_EQ(FLumivaleLens::ViewportAspect(), 2.0f);
  FLumivaleLens::SetViewportSizeSource(nullptr);
}

// Each shot stands at the centre minus its forward direction times the fit distance, 155.563 here.
// For pitch -18 and yaw -35, X is -cos(18°) x cos(35°) x 155.563 = -121.193 and Z is sin(18°) x
// 155.563 = 48.072.
TEST(ShotsTest, DefaultShotsStandAroundTheCentre) {
  const auto Shots = MakeDefaultShots({0, 0, 0}, 100, Pi / 4, 1.0f, Fov(50));
  ASSERT_EQ(Shots.size(), 4u);
  const FVector Expected[] = {{-121.193277, 84.860446, 48.071763}, {-155.563492, 0, 0}, {0, 155.563492, 0}, {-2.714957, 0, 155.539799}};
  const double Pitches[] = {-18, 0, 0, -89}, Yaws[] = {-35, 0, -90, 0};
  for (int I = 0; I < 4; ++I) {
    EXPECT_NEAR(Shots[I].Position.X, Expected[I].X, 1e-3) << I;
    EXPECT_NEAR(Shots[I].Position.Y, Expected[I].Y, 1e-3) << I;
    EXPECT_NEAR(Shots[I].Position.Z, Expected[I].Z, 1e-3) << I;
    EXPECT_EQ(Shots[I].Rotation, FRotator(Pitches[I], Yaws[I], 0));
    EXPECT_TRUE(Shots[I].bHasTarget);
    EXPECT_EQ(Shots[I].Look.Fov, 50.0f);
  }
  EXPECT_EQ(MakeCornerShot({0, 0, 0}, 100, Pi / 4, 1.0f, {}).Rotation, Shots[0].Rotation);
}

// Positions are in millimetres with y up and become centimetres with Z up: [x, y, z] turns into
// (-z, x, y) / 10, so [1000, 2000, 3000] is (-300, 100, 200). Entries with a short position, no
// target or the wrong type are skipped. The scene's field of view fills in where a shot's own look
// has none.
TEST(ShotsTest, ReadsTheMakersShots) {
  const auto Shots = ReadShots(ParseJson(R"({
    "korvix_camera": {"scene": {"fov": 35}},
    "korvix_shots": [
      {"name": "Door", "position": [1000, 2000, 3000], "target": [1000, 2000, 0], "inside": true, "look": {"fstop": 4}},
      {"position": [1, 2], "target": [0, 0, 0]},
      {"position": [0, 0, 0]},
      "nonsense",
      {"name": "", "position": [0, 0, 0], "target": [0, 0, -1000], "look": {"fov": 70}}
    ]})"));
  ASSERT_EQ(Shots.size(), 2u);
  EXPECT_EQ(Shots[0].Name, "Door");
  EXPECT_EQ(Shots[0].Position, FVector(-300, 100, 200));
  EXPECT_EQ(Shots[0].Target, FVector(0, 100, 200));
  EXPECT_NEAR(Shots[0].Rotation.Yaw, 0, 1e-9);
  EXPECT_TRUE(Shots[0].bInside);
  EXPECT_EQ(Shots[0].Look, (FCameraSettings{35.0f, 4.0f}));
  EXPECT_EQ(Shots[1].Name, "2");  // the skipped shots do not count
  EXPECT_EQ(Shots[1].Look.Fov, 70.0f);
  EXPECT_FALSE(Shots[1].bInside);
  EXPECT_TRUE(ReadShots(ParseJson(R"({"korvix_shots": {}})")).empty());
}

TEST(ShotsTest, HelpersAnswerAsWorkedOut) {
  // Only the sign of Y decides in these cases: above zero gives 35, while zero and below give -35.
  struct YawCase {
    FVector Direction;
    float Expected;
  };
  for (const YawCase& C : {YawCase{{0, 0, 1}, -35}, YawCase{{0, 0, 0}, -35}, YawCase{{1, 0, 0}, -35}, YawCase{{0, 1, 0}, 35}, YawCase{{0, -5, 0}, -35}})
    EXPECT_EQ(PickCornerYaw(C.Direction), C.Expected) << C.Direction.X << "," << C.Direction.Y << "," << C.Direction.Z;

  FLumivaleShot Shot = MakeShotLookingAt("A", {100, 0, 0}, {200, 0, 0});
  // The last argument is a fraction of a full turn and is held at 1: unclamped, 1.5 turns would
  // end at X = -100 with a yaw of 540.
  const FLumivaleShot Full = RotateShotAround({0, 0, 0}, Shot, 1.5f);
  EXPECT_NEAR(Full.Position.X, 100, 1e-9);
  EXPECT_NEAR(Full.Position.Y, 0, 1e-9);
  EXPECT_DOUBLE_EQ(Full.Rotation.Yaw, 360);
  const FLumivaleShot Quarter = RotateShotAround({0, 0, 0}, Shot, 0.25f);
  EXPECT_NEAR(Quarter.Position.Y, 100, 1e-9);
  EXPECT_NEAR(Quarter.Target.Y, 200, 1e-9);

  FLumivaleShot Out = Shot, In1 = Shot, In2 = Shot;
  In1.bInside = In2.bInside = true;
  In2.Name = "B";
  bool bChanged = false;
  auto Preferred = PreferInsideShots({In1, Out, Out, In2}, bChanged);
  EXPECT_TRUE(bChanged);
  ASSERT_EQ(Preferred.size(), 3u);
  EXPECT_FALSE(Preferred[0].bInside);
  EXPECT_EQ(Preferred[2].Name, "B");
  // bChanged is still true from the call before, so this also shows that the function writes false
  // when there is nothing to change.
  EXPECT_EQ(PreferInsideShots({In1, In2}, bChanged).size(), 2u);
  EXPECT_FALSE(bChanged);

  // Name and f-stop do not take part in the comparison, but the field of view and the number of
  // shots do.
  FLumivaleShot Renamed = Shot;
  Renamed.Name = "other";
  Renamed.Look.FStop = 2;
  EXPECT_TRUE(ShotsEqual({Shot}, {Renamed}));
  Renamed.Look.Fov = 30;
  EXPECT_FALSE(ShotsEqual({Shot}, {Renamed}));
  EXPECT_FALSE(ShotsEqual({Shot}, {}));
}
