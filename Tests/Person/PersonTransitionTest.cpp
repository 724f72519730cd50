/*
 * Runs timed flights, orbits and jumps of the person, and checks the eye, the control rotation,
 * the lens and the end reports after chosen amounts of frame time. FlyTo or OrbitAround starts a
 * move, Frames advances it, and each finished or interrupted move adds one entry to Ended: true
 * when it arrived, false when it was cut short. A shot's lens outlives its flight and is held
 * until the person moves or looks, then blends back to the scene's. While a timed move runs, a bit
 * in the process-wide busy flags is set.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PersonFixture.h"
#include "Viewing/LumivaleRest.h"

namespace {

// Frames of an eighth of a second add up exactly, so the clock reaches each time on the dot.
constexpr double Dt = 0.125;
constexpr float Aspect169 = 16.0f / 9.0f;

// The flags are global, not part of the fixture, so a bit left set by one person would still be
// seen by the next test in the same process.
bool TransitionBusy() { return (GLumivaleBusyFlags & ELumivaleBusy::Transition) != 0; }

// Horizontal field of view, degrees, of a 16:9 frame whose vertical angle is Vertical.
double Horizontal169(double Vertical) { return 2 * RadiansToDegrees(std::atan(16.0 / 9.0 * std::tan(DegreesToRadians(Vertical) / 2))); }

// Starts each test in flight with the eye at (0, 0, 170) and yaw 0. The placing flight has
// duration 0 and reports its end at once, so Ended is cleared afterwards; otherwise every count of
// ends would be one too high.
struct FFlyingFixture : FPersonFixture {
  FFlyingFixture() : FPersonFixture(false, false) {
    Person->FlyTo({0, 0, 170}, FRotator(0, 0, 0), 0, std::nullopt);
    Ended.clear();
  }
};

TEST(PersonTransitionTest, AFlightEasesAlongAndArrivesExactlyAtItsTimedEnd) {
  FFlyingFixture F;
  F.Person->FlyTo({100, 0, 170}, FRotator(-20, 90, 0), 2.0f, std::nullopt);
  EXPECT_TRUE(TransitionBusy());
  // The expected positions follow 3t² - 2t³ over the 100 cm: at 0.5 s of 2 s, t is 0.25 and 0.1875
  // - 0.03125 = 0.15625, which gives 15.625.
  struct Step {
    double At;
    double EyeX;
  } Steps[] = {{0.5, 15.625}, {1.0, 50}, {1.5, 84.375}, {2.0, 100}};
  double Now = 0;
  for (const Step& S : Steps) {
    F.Frames(S.At - Now, Dt);
    Now = S.At;
    EXPECT_NEAR(F.Person->GetEyeLocation().X, S.EyeX, 1e-4) << S.At;
    EXPECT_NEAR(F.Person->GetEyeLocation().Z, 170, 1e-9) << S.At;
  }
  EXPECT_EQ(F.Ended, std::vector<bool>{true});
  EXPECT_FALSE(TransitionBusy());
  // Compared without a tolerance: the last frame must land on the target itself, not on an eased
  // value close to it.
  EXPECT_EQ(F.Person->GetEyeLocation(), FVector(100, 0, 170));
  const FRotator End = F.Control()->GetControlRotation();
  EXPECT_NEAR(End.Pitch, -20, 1e-9);
  EXPECT_NEAR(End.Yaw, 90, 1e-9);
  EXPECT_EQ(F.Person->GetMode(), ELumivaleMoveMode::Fly);
}

TEST(PersonTransitionTest, ASecondFlightTakesOverFromWhereTheFirstStandsAndEndsOnce) {
  FFlyingFixture F;
  F.Person->FlyTo({100, 0, 170}, FRotator::Zero(), 2.0f, std::nullopt);
  F.Frames(1.0, Dt);
  F.Person->FlyTo({50, 100, 170}, FRotator::Zero(), 1.0f, std::nullopt);
  EXPECT_TRUE(TransitionBusy());
  F.Frames(0.5, Dt);
  EXPECT_NEAR(F.Person->GetEyeLocation().Y, 50, 1e-4) << "from (50, 0) half way to (50, 100)";
  EXPECT_NEAR(F.Person->GetEyeLocation().X, 50, 1e-4);
  // A flight that is replaced reports nothing of its own; the single true comes from the second
  // flight when it arrives.
  EXPECT_TRUE(F.Ended.empty());
  F.Frames(1.0, Dt);
  EXPECT_EQ(F.Ended, std::vector<bool>{true});
}

TEST(PersonTransitionTest, TheTurnAroundAPointEndsWhereItStarted) {
  FFlyingFixture F;
  F.Person->FlyTo({-500, 0, 170}, FRotator(-10, 0, 0), 0, std::nullopt);
  F.Ended.clear();
  const FVector Centre(0, 0, 100);
  F.Person->OrbitAround(Centre, 16.0f);
  // The eye starts 500 cm from the centre on the -x side, so half of the 16 s turn puts it at +500
  // looking back along yaw 180. Height and pitch stay as they were, although the centre lies lower
  // than the eye.
  struct Step {
    double At;
    FVector Eye;
    double Yaw;
  } Steps[] = {{8, {500, 0, 170}, 180}, {16, {-500, 0, 170}, 0}};
  double Now = 0;
  for (const Step& S : Steps) {
    F.Frames(S.At - Now, Dt);
    Now = S.At;
    EXPECT_LT((F.Person->GetEyeLocation() - S.Eye).Size(), 1e-6) << S.At;
    // The difference is normalised because a full turn may leave the yaw at 360 rather than 0,
    // which is the same direction.
    EXPECT_NEAR(FRotator::NormalizeAxis(F.Control()->GetControlRotation().Yaw - S.Yaw), 0, 1e-6) << S.At;
    EXPECT_NEAR(F.Control()->GetControlRotation().Pitch, -10, 1e-6) << S.At;
  }
  EXPECT_EQ(F.Ended, std::vector<bool>{true});
  // Without a duration nothing turns, and the end is reported at once.
  F.Person->OrbitAround(Centre, 0);
  EXPECT_EQ(F.Ended, (std::vector<bool>{true, true}));
}

TEST(PersonTransitionTest, TheLensBlendsToTheShotAndBackToTheScenesFieldOfView) {
  FFlyingFixture F;
  F.Person->SetSceneLens({60.0f, std::nullopt}, true);
  F.Frames(Dt, Dt);
  EXPECT_NEAR(F.Person->GetViewFov(Aspect169), Horizontal169(60), 1e-3);
  F.Person->FlyTo({100, 0, 170}, FRotator::Zero(), 1.0f, FCameraSettings{30.0f, 8.0f}, {{500, 0, 100}, true});
  F.Frames(0.5, Dt);
  // Half way between the logarithms is the geometric mean of the two half-angle tangents:
  // sqrt(0.268 × 0.577) is about 0.393, which is roughly 69.9 degrees across at 16:9, between 91.5
  // and 50.9.
  const double Half = 2 * RadiansToDegrees(std::atan(16.0 / 9.0 * std::sqrt(std::tan(DegreesToRadians(15.0)) * std::tan(DegreesToRadians(30.0)))));
  EXPECT_NEAR(F.Person->GetViewFov(Aspect169), Half, 1e-3) << "half way in the logarithm of the tangent";
  F.Frames(0.5, Dt);
  EXPECT_EQ(F.Ended, std::vector<bool>{true});
  EXPECT_NEAR(F.Person->GetViewFov(Aspect169), Horizontal169(30), 1e-3) << "the shot's lens is held";
  F.Frames(1.0, Dt);
  EXPECT_NEAR(F.Person->GetViewFov(Aspect169), Horizontal169(30), 1e-3);

  // Moving ends the hold: back to the scene's lens over 0.6 s.
  F.Key(SDLK_d, true);
  // One frame with the key down is enough: the blend back goes on after the key is released.
  F.Frames(Dt, Dt);
  F.Key(SDLK_d, false);
  F.Frames(0.6, Dt);
  EXPECT_NEAR(F.Person->GetViewFov(Aspect169), Horizontal169(60), 1e-3);
  EXPECT_TRUE(F.Person->GetLens().IsBlendDone());
  const FPlayerCameraManager& Camera = F.Control()->PlayerCameraManager;
  EXPECT_NEAR(Camera.DefaultFOV, Horizontal169(60), 1e-3) << "and the camera shows it";
  EXPECT_NEAR(Camera.DefaultAspectRatio, Aspect169, 1e-6);
}

TEST(PersonTransitionTest, LookingDuringAShotMoveEndsItAndTheViewBlendsBack) {
  FFlyingFixture F;
  F.Person->FlyTo({100, 0, 170}, FRotator::Zero(), 2.0f, FCameraSettings{30.0f, std::nullopt});
  F.Frames(1.0, Dt);
  F.Control()->GetPlayerInput()->SetMouseCaptured(true);
  F.MouseMotion(10, 0);
  F.Frames(Dt, Dt);
  EXPECT_EQ(F.Ended, std::vector<bool>{false});
  EXPECT_FALSE(TransitionBusy());
  EXPECT_FALSE(F.Person->GetLens().IsBlendDone());
  // With the frame before it this makes 0.625 s, just longer than the 0.6 s blend.
  F.Frames(0.5, Dt);
  EXPECT_NEAR(F.Person->GetViewFov(Aspect169), 90, 1e-3) << "the scene has no field of view: the camera's own";
}

TEST(PersonTransitionTest, AJumpShowsTheShotsLensInTheSameFrameAndReportsCompletion) {
  FFlyingFixture F;
  F.Person->FlyTo({300, 0, 170}, FRotator(0, 45, 0), 0, FCameraSettings{40.0f, std::nullopt});
  // No frame has run since FlyTo, so the report, the position and the lens must all be set within
  // the call.
  EXPECT_EQ(F.Ended, std::vector<bool>{true});
  EXPECT_EQ(F.Person->GetEyeLocation(), FVector(300, 0, 170));
  EXPECT_NEAR(F.Person->GetViewFov(Aspect169), Horizontal169(40), 1e-3);
  // A new scene lens changes nothing while the shot's is held, but shows after the next move.
  F.Person->SetSceneLens({70.0f, std::nullopt}, false);
  F.Frames(1.0, Dt);
  EXPECT_NEAR(F.Person->GetViewFov(Aspect169), Horizontal169(40), 1e-3);
  F.Hold(SDLK_w, Dt, Dt);
  F.Frames(1.0, Dt);
  EXPECT_NEAR(F.Person->GetViewFov(Aspect169), Horizontal169(70), 1e-3);
}

TEST(PersonTransitionTest, WithoutAFieldOfViewTheViewIsNinetyWhateverTheCameraOwns) {
  FFlyingFixture F;
  F.Control()->PlayerCameraManager.DefaultFOV = 100;
  F.Frames(Dt, Dt);
  EXPECT_EQ(F.Person->GetViewFov(Aspect169), 90);
  EXPECT_EQ(F.Control()->PlayerCameraManager.DefaultFOV, 100) << "its own values are written back";
}

TEST(PersonTransitionTest, SwitchingTheModeDuringAFlightEndsItOnceAsNotCompleted) {
  FFlyingFixture F;
  std::vector<int> Modes;
  F.Person->ModeChanged.Add([&](uint8_t Mode) { Modes.push_back(Mode); });
  F.Person->FlyTo({100, 0, 170}, FRotator::Zero(), 2.0f, std::nullopt);
  F.Frames(0.5, Dt);
  F.Person->ToggleMode();
  EXPECT_EQ(F.Ended, std::vector<bool>{false});
  EXPECT_EQ(Modes, std::vector<int>{0});
  // Runs past the moment the cancelled flight would have arrived, so a late second report would
  // show up here.
  F.Frames(2.0, Dt);
  EXPECT_EQ(F.Ended.size(), 1u);
  F.Person->CancelTransition();
  EXPECT_EQ(F.Ended.size(), 1u) << "cancelling with nothing running reports nothing";
}

TEST(PersonTransitionTest, APersonRemovedMidFlightLetsGoOfTheBusyFlag) {
  FFlyingFixture F;
  F.Person->FlyTo({100, 0, 170}, FRotator::Zero(), 2.0f, std::nullopt);
  // Makes sure the flag was really set, or the check after Destroy would pass without proving
  // anything.
  ASSERT_TRUE(TransitionBusy());
  F.Person->Destroy();
  EXPECT_FALSE(TransitionBusy()) << "else the frame rate would never rest again";
}

}  // namespace
