/*
 * Checks the path from input events to what the person does: events are queued on the engine loop,
 * the loop is ticked, and the location, view, pace or callbacks are read back. An event is queued
 * first and acted on in a later tick, and Hold leaves its key's release queued for the tick after
 * it. Two tests build the loop, world and controller by hand because they must act before the
 * person is possessed, which the fixture does in its constructor.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>

#include "PersonFixture.h"

namespace {

FInputEvent Stick(int Axis, float Value) {
  FInputEvent E;
  E.Kind = EInputEventKind::GamepadAxis;
  E.GamepadAxis = Axis;
  E.AxisValue = Value;
  return E;
}

// Moved is split into the part along the expected direction, which must exceed 40, and the
// remainder, which must vanish. A move of (50, 0, 0) for W gives 50 along +x and a remainder of 0;
// any sideways or vertical drift would show up in the remainder.
TEST(PersonInputTest, KeysAndTheStickMoveThePersonAsMapped) {
  struct Case {
    const char* Name;
    std::vector<FInputEvent> Press;
    FVector Direction;  // facing +x
  } Cases[] = {
      {"W", {}, {1, 0, 0}},
      {"S", {}, {-1, 0, 0}},
      {"A", {}, {0, -1, 0}},
      {"D", {}, {0, 1, 0}},
      {"stick forward", {Stick(SDL_CONTROLLER_AXIS_LEFTY, -1.0f)}, {1, 0, 0}},
      {"stick right", {Stick(SDL_CONTROLLER_AXIS_LEFTX, 1.0f)}, {0, 1, 0}},
  };
  // Runs parallel to Cases, so both must keep the same order. A 0 marks a stick row, where no key
  // is pressed.
  const int32_t Keys[] = {SDLK_w, SDLK_s, SDLK_a, SDLK_d, 0, 0};
  int Index = 0;
  for (const Case& C : Cases) {
    FPersonFixture F(false);
    F.Person->StandAt({100, 100, 10}, FRotator(0, 0, 0));
    const FVector Start = F.Person->GetActorLocation();
    const int32_t Key = Keys[Index++];
    if (Key) F.Key(Key, true);
    for (const FInputEvent& E : C.Press) F.Loop.InjectEvent(E);
    // 15 frames at 60 a second. Neither the key nor the stick is let go, so the input lasts
    // throughout.
    F.Frames(0.25);
    const FVector Moved = F.Person->GetActorLocation() - Start;
    EXPECT_GT(Moved.Dot(C.Direction), 40) << C.Name;
    EXPECT_LT((Moved - C.Direction * Moved.Dot(C.Direction)).Size(), 1e-6) << C.Name << ": and nowhere else";
  }
}

TEST(PersonInputTest, TheMouseAndTheArrowsTurnTheView) {
  FPersonFixture F(false);
  F.Person->StandAt({100, 100, 10}, FRotator(0, 0, 0));
  FInputEvent Button;
  Button.Kind = EInputEventKind::MouseButtonDown;
  Button.MouseButton = 3;
  F.Loop.InjectEvent(Button);
  F.MouseMotion(40, -20);  // right and up
  F.Frames(1.0 / 60);
  const FRotator View = F.Control()->GetControlRotation();
  // 40 * 0.07 * 2.5 = 7 degrees to the right; the pitch below is 20 * 0.07 * 2.5 = 3.5 degrees up.
  EXPECT_NEAR(View.Yaw, 40 * 0.07 * 2.5, 1e-6);
  EXPECT_NEAR(View.Pitch, 20 * 0.07 * 2.5, 1e-6) << "moving the mouse up looks up";
  EXPECT_NEAR(F.Person->GetActorRotation().Yaw, View.Yaw, 1e-6) << "the body turns with the view's yaw";
  for (int Frame = 0; Frame < 10; ++Frame) {
    // 400 units would be 70 degrees a frame, so the limit is reached within two frames and the
    // others push against it.
    F.MouseMotion(0, -400);
    F.Frames(1.0 / 60);
  }
  EXPECT_EQ(F.Control()->GetControlRotation().Pitch, 89) << "looking up stops short of the vertical";

  FPersonFixture Pad(false);
  Pad.Person->StandAt({100, 100, 10}, FRotator(0, 0, 0));
  Pad.Loop.InjectEvent(Stick(SDL_CONTROLLER_AXIS_RIGHTX, 1.0f));
  Pad.Loop.InjectEvent(Stick(SDL_CONTROLLER_AXIS_RIGHTY, -1.0f));  // pushed away: look up
  Pad.Frames(1.0 / 60);
  const FRotator PadView = Pad.Control()->GetControlRotation();
  EXPECT_GT(PadView.Yaw, 0);
  EXPECT_GT(PadView.Pitch, 0);
  EXPECT_NEAR(PadView.Yaw, PadView.Pitch, 1e-6) << "both axes of the stick, a unit of look each way";

  FPersonFixture Keys(false);
  Keys.Person->StandAt({100, 100, 10}, FRotator(0, 150, 0));
  Keys.Hold(SDLK_RIGHT, 1.0);
  // Delivers the release that Hold left queued; this frame must add no further turn. 150 + 90 =
  // 240, which wraps to -120.
  Keys.Frames(1.0 / 60);
  EXPECT_NEAR(Keys.Control()->GetControlRotation().Yaw, -120, 1e-3) << "90 a second, wrapping past 180";
  Keys.Hold(SDLK_UP, 1.0);
  Keys.Frames(1.0 / 60);
  EXPECT_NEAR(Keys.Control()->GetControlRotation().Pitch, 60, 1e-3);
  // Another second at 60 degrees would give 120, but the arrows stop at 85, short of the mouse's
  // limit of 89.
  Keys.Hold(SDLK_UP, 1.0);
  EXPECT_NEAR(Keys.Control()->GetControlRotation().Pitch, 85, 1e-9) << "never past 85";
}

TEST(PersonInputTest, FlyingMovesAlongTheViewAndRisesWhileWalkingStaysLevel) {
  FPersonFixture F(false);
  F.Person->FlyTo({0, -1000, 500}, FRotator(30, 0, 0), 0, std::nullopt);
  F.Hold(SDLK_w, 0.5);
  // The release of W is still queued here, so this is the velocity of the last frame with the key
  // down. Its rise over its run must match the tangent of the 30 degree pitch.
  const FVector Velocity = F.Person->GetVelocity();
  EXPECT_NEAR(Velocity.Z / Velocity.X, std::tan(DegreesToRadians(30.0)), 1e-3);
  const double Height = F.Person->GetActorLocation().Z;
  F.Hold(SDLK_e, 0.5);
  EXPECT_GT(F.Person->GetActorLocation().Z, Height + 20);

  FPersonFixture Walker(false);
  // The view is pitched up 30 degrees here too, so the unchanged eye height also shows that
  // walking forward ignores the pitch.
  Walker.Person->StandAt({100, 100, 10}, FRotator(30, 0, 0));
  Walker.Hold(SDLK_e, 0.5);
  Walker.Hold(SDLK_w, 0.2);
  EXPECT_NEAR(Walker.Person->GetEyeLocation().Z, 165, 1e-9) << "rise does nothing while walking";
  EXPECT_GT(Walker.Person->GetActorLocation().X, 110);
}

TEST(PersonInputTest, TheWheelSetsThePaceWhichOnlyFlyingUses) {
  FPersonFixture F(false);
  const float WalkSpeed = F.Person->GetCharacterMovement()->MaxWalkSpeed;
  // From a pace of 1, ten steps give 0.8^10 = 0.107, still above the limit; the eleventh would
  // give 0.086 and is held at 0.1.
  for (int Step = 0; Step < 11; ++Step) {
    F.Wheel(-1);
    F.Frames(1.0 / 60);
  }
  EXPECT_FLOAT_EQ(F.Person->GetPace(), 0.1f) << "0.8^11 is below the lowest pace";
  EXPECT_EQ(F.Person->GetCharacterMovement()->MaxWalkSpeed, WalkSpeed);
  // The pace was set while walking and takes effect on entering flight: 500 * 0.1 = 50.
  F.Person->SetMode(ELumivaleMoveMode::Fly);
  EXPECT_NEAR(F.Person->GetCharacterMovement()->MaxFlySpeed, 500 * 0.1, 1e-3);
  for (int Step = 0; Step < 40; ++Step) {
    F.Wheel(1);
    F.Frames(1.0 / 60);
  }
  EXPECT_FLOAT_EQ(F.Person->GetPace(), 10.0f);
}

TEST(PersonInputTest, SinglePressesSwitchTheModeGoBackAndHoldTheMouse) {
  FPersonFixture F(false);
  std::vector<std::string> Heard;
  F.Person->ModeChanged.Add([&](uint8_t Mode) { Heard.push_back("mode " + std::to_string(Mode)); });
  F.Person->BackPressed.Add([&] { Heard.push_back("back"); });
  F.Person->HoldMousePressed.Add([&] { Heard.push_back("hold mouse"); });
  // F stays down for 30 frames, yet only one mode line is expected. Its release is heard in the
  // first frame of the next Hold.
  F.Hold(SDLK_f, 0.5);  // held: one switch
  F.Hold(SDLK_ESCAPE, 1.0 / 60);
  F.Hold(SDLK_TAB, 1.0 / 60);
  F.Loop.InjectEvent([] {
    FInputEvent E;
    E.Kind = EInputEventKind::GamepadButtonDown;
    E.GamepadButton = SDL_CONTROLLER_BUTTON_Y;
    return E;
  }());
  // Delivers Tab's release together with the pad's Y button, which switches the mode back to 0.
  F.Frames(1.0 / 60);
  EXPECT_EQ(Heard, (std::vector<std::string>{"mode 1", "back", "hold mouse", "mode 0"}));
}

// An action added before possession is kept aside: the list reads 0 until the person is possessed,
// then holds both actions.
TEST(PersonInputTest, ExtraKeysRunTheirActionsWhetherAddedBeforeOrAfterThePersonIsPossessed) {
  FEngineLoop Loop;
  auto World = NewObject<UWorld>(nullptr);
  Loop.SetWorld(World.get());
  auto* Controller = World->SpawnActor<APlayerController>();
  auto* Person = World->SpawnActor<ALumivalePerson>();
  int Pictures = 0, Videos = 0;
  Person->AddKeyAction(FKey("P"), [&] { ++Pictures; });  // before there is an input component
  EXPECT_EQ(Person->GetKeyActions().size(), 0u);
  Controller->Possess(Person);
  World->BeginPlay();
  Person->AddKeyAction(FKey("R"), [&] { ++Videos; });
  EXPECT_EQ(Person->GetKeyActions().size(), 2u);
  // A tick after each event gives the press and the release a frame of their own, so two presses
  // of R count as two.
  auto Press = [&](int32_t Code) {
    for (bool bDown : {true, false}) {
      FInputEvent E;
      E.Kind = bDown ? EInputEventKind::KeyDown : EInputEventKind::KeyUp;
      E.KeyCode = Code;
      Loop.InjectEvent(E);
      Loop.Tick(1.0f / 60);
    }
  };
  Press(SDLK_p);
  Press(SDLK_r);
  Press(SDLK_r);
  EXPECT_EQ(Pictures, 1);
  EXPECT_EQ(Videos, 2);
  const auto& Applied = UPlayerControlComponent::Find(Controller)->GetPlayerInput()->GetAppliedKeyMappings();
  EXPECT_EQ(Applied.size(), 21u + 2u) << "the keys panel reads every mapping in force";
  // World is declared after Loop and so is destroyed first; the loop lets go of it before that
  // happens.
  Loop.SetWorld(nullptr);
}

TEST(PersonInputTest, AKeyHeldWhenThePersonIsPossessedWaitsForItsRelease) {
  FEngineLoop Loop;
  auto World = NewObject<UWorld>(nullptr);
  Loop.SetWorld(World.get());
  auto* Controller = World->SpawnActor<APlayerController>();
  auto* Person = World->SpawnActor<ALumivalePerson>();
  UPlayerControlComponent::Get(Controller);
  int Modes = 0;
  Person->ModeChanged.Add([&](uint8_t) { ++Modes; });
  // Kind is left at its default, which has to be KeyDown for this event to press anything.
  FInputEvent Down;
  Down.KeyCode = SDLK_f;
  Loop.InjectEvent(Down);
  Loop.Tick(1.0f / 60);
  Controller->Possess(Person);
  World->BeginPlay();
  Loop.Tick(1.0f / 60);
  // F went down before the possession and is still held, so it must not switch the mode. Only the
  // release and the second press below count.
  EXPECT_EQ(Modes, 0);
  FInputEvent Up = Down;
  Up.Kind = EInputEventKind::KeyUp;
  Loop.InjectEvent(Up);
  Loop.Tick(1.0f / 60);
  Loop.InjectEvent(Down);
  Loop.Tick(1.0f / 60);
  EXPECT_EQ(Modes, 1);
  Loop.SetWorld(nullptr);
}

TEST(PersonInputTest, OnlyMovementAboveTheThresholdInterruptsATransition) {
  FPersonFixture F(false, false);
  F.Person->FlyTo({0, 0, 170}, FRotator::Zero(), 0, std::nullopt);
  // Drops whatever the first flight reported, so that only the second one's end is compared.
  F.Ended.clear();
  F.Person->FlyTo({100, 0, 170}, FRotator::Zero(), 2.0f, std::nullopt);
  // OnMove is called directly to pass exact values on either side of the threshold: 0.00005 leaves
  // the flight running, 0.001 ends it. No frame is run in between, so the flight cannot end by
  // running its course, and the single false means it was cut short.
  F.Person->OnMove(FInputActionValue(EInputActionValueType::Axis2D, {0.00005, 0, 0}));
  EXPECT_TRUE(F.Person->IsTransitionRunning());
  F.Person->OnMove(FInputActionValue(EInputActionValueType::Axis2D, {0.001, 0, 0}));
  EXPECT_EQ(F.Ended, std::vector<bool>{false});
}

}  // namespace
