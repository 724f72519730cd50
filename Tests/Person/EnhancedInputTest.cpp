/*
 * Drives an enhanced player input object directly, with no world or engine loop, and checks which
 * action callbacks fire in a simulated frame. The fixture maps keys, mouse, wheel and stick to
 * four actions, and the bound callbacks append lines of text to a shared list. Frame clears that
 * list, feeds in the events and processes the input stack once, so a test compares a whole frame
 * as a list of strings. What is held down lives on in the input object between frames, so the
 * order of the Frame calls matters.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

#include "Input/EnhancedInputComponent.h"
#include "Input/EnhancedPlayerInput.h"
#include "Loop/InputEvent.h"

namespace {

FInputEvent Key(int32_t Code, bool bDown) {
  FInputEvent E;
  E.Kind = bDown ? EInputEventKind::KeyDown : EInputEventKind::KeyUp;
  E.KeyCode = Code;
  return E;
}

TObjectPtr<UInputAction> MakeAction(EInputActionValueType Type) {
  auto A = NewObject<UInputAction>(nullptr);
  A->ValueType = Type;
  return A;
}

// Runs the setups on the new object in argument order, then returns it as the base type. With no
// setups the fold expands to nothing and the class defaults stand.
template <class T, class... Setup>
TObjectPtr<UInputModifier> Modifier(Setup... S) {
  auto M = NewObject<T>(nullptr);
  (S(*M), ...);
  return M;
}

struct FInputFixture {
  TObjectPtr<UEnhancedPlayerInput> Input = NewObject<UEnhancedPlayerInput>(nullptr);
  TObjectPtr<UInputMappingContext> Context = NewObject<UInputMappingContext>(nullptr);
  TObjectPtr<UEnhancedInputComponent> Component = NewObject<UEnhancedInputComponent>(nullptr);
  TObjectPtr<UInputAction> Move = MakeAction(EInputActionValueType::Axis2D);
  TObjectPtr<UInputAction> Look = MakeAction(EInputActionValueType::Axis2D);
  TObjectPtr<UInputAction> Pace = MakeAction(EInputActionValueType::Axis1D);
  TObjectPtr<UInputAction> Mode = MakeAction(EInputActionValueType::Boolean);
  std::vector<std::string> Heard;

  FInputFixture() {
    auto Swizzle = Modifier<UInputModifierSwizzleAxis>();
    auto Negate = Modifier<UInputModifierNegate>([](UInputModifierNegate& N) { N.bZ = false; });
    // Only Y is flipped, so sideways mouse motion keeps its sign.
    auto NegateY = Modifier<UInputModifierNegate>([](UInputModifierNegate& N) { N.bX = N.bZ = false; });
    // A key's value arrives in X: W's 1 is swizzled to (0, 1), while S is negated to -1 and then
    // swizzled to (0, -1). D needs no modifier because X is already its axis.
    Context->MapKey(Move, FKey("W")).Modifiers = {Swizzle};
    Context->MapKey(Move, FKey("S")).Modifiers = {Negate, Swizzle};
    Context->MapKey(Move, FKey("D"));
    Context->MapKey(Move, FKey("A")).Modifiers = {Negate};
    Context->MapKey(Move, EKeys::Gamepad_Left2D);
    Context->MapKey(Look, EKeys::Mouse2D).Modifiers = {NegateY};
    Context->MapKey(Pace, EKeys::MouseWheelAxis);
    Context->MapKey(Mode, FKey("F"));
    Input->AddMappingContext(Context, 0);
    // The callbacks hold this fixture's address, so a fixture must stay where it was built; a
    // copy's callbacks would still write to the first one's Heard.
    auto Record = [this](const char* Name) {
      return [this, Name](const FInputActionValue& V) {
        char Text[96];
        // %g prints six significant digits and drops trailing zeros, so small float errors do not
        // show and 0.7 compares as plain text. Z is not recorded.
        std::snprintf(Text, sizeof Text, "%s %g %g", Name, V.Value.X, V.Value.Y);
        Heard.push_back(Text);
      };
    };
    Component->BindAction(Move.get(), ETriggerEvent::Triggered, Record("Move"));
    Component->BindAction(Look.get(), ETriggerEvent::Triggered, Record("Look"));
    Component->BindAction(Pace.get(), ETriggerEvent::Triggered, Record("Pace"));
    // Bound to the start and the end but not to Triggered, so a held F is silent in between.
    Component->BindAction(Mode.get(), ETriggerEvent::Started, Record("ModeStarted"));
    Component->BindAction(Mode.get(), ETriggerEvent::Completed, Record("ModeCompleted"));
  }
  std::vector<std::string> Frame(std::vector<FInputEvent> Events = {}) {
    Heard.clear();
    for (const auto& E : Events) Input->InputEvent(E);
    Input->ProcessInputStack({Component.get()}, 1.0f / 60);
    return Heard;
  }
};

using Lines = std::vector<std::string>;

// With W and D down, (0, 1) and (1, 0) combine into one callback with (1, 1) rather than two
// lines. Q is not mapped and stays silent.
TEST(EnhancedInputTest, KeysMoveThroughTheirModifiersAndCombineAxisByAxis) {
  struct Case {
    std::vector<int32_t> Keys;
    Lines Expected;
  } Cases[] = {
      {{SDLK_w}, {"Move 0 1"}},
      {{SDLK_s}, {"Move 0 -1"}},
      {{SDLK_a}, {"Move -1 0"}},
      {{SDLK_w, SDLK_d}, {"Move 1 1"}},
      {{SDLK_q}, {}},
  };
  for (const Case& C : Cases) {
    // A new fixture for each case, since the keys are never released and would carry over into the
    // next one.
    FInputFixture F;
    std::vector<FInputEvent> Down;
    for (int32_t K : C.Keys) Down.push_back(Key(K, true));
    EXPECT_EQ(F.Frame(Down), C.Expected);
    EXPECT_EQ(F.Frame(), C.Expected) << "held keys fire every frame";
  }
}

TEST(EnhancedInputTest, APressStartsOnceAndCompletesOnRelease) {
  FInputFixture F;
  EXPECT_EQ(F.Frame({Key(SDLK_f, true)}), (Lines{"ModeStarted 1 0"}));
  FInputEvent Repeat = Key(SDLK_f, true);
  Repeat.bRepeat = true;
  EXPECT_EQ(F.Frame({Repeat}), Lines{});
  EXPECT_EQ(F.Frame({Key(SDLK_f, false)}), (Lines{"ModeCompleted 0 0"}));
  // A tap within one frame is not lost.
  EXPECT_EQ(F.Frame({Key(SDLK_f, true), Key(SDLK_f, false)}), (Lines{"ModeStarted 1 0"}));
  // The tap's release came in the frame before, but its completion is reported one frame later, so
  // the start and the end never share a frame.
  EXPECT_EQ(F.Frame(), (Lines{"ModeCompleted 0 0"}));
}

TEST(EnhancedInputTest, KeysHeldWhenAContextIsAppliedWaitForTheirRelease) {
  FInputFixture F;
  F.Frame({Key(SDLK_f, true)});
  F.Input->ClearAllMappings();
  // One frame passes with no mappings while F is still down, so the context added next meets a key
  // that is already held.
  F.Frame();
  F.Input->AddMappingContext(F.Context, 0);  // ignores held keys by default
  EXPECT_EQ(F.Frame(), Lines{});
  F.Frame({Key(SDLK_f, false)});
  EXPECT_EQ(F.Frame({Key(SDLK_f, true)}), (Lines{"ModeStarted 1 0"}));
  // Clearing and adding again leaves one applied mapping for each in the context, with no
  // duplicates.
  EXPECT_EQ(F.Input->GetAppliedKeyMappings().size(), F.Context->GetMappings().size());
}

TEST(EnhancedInputTest, PointerMotionLooksOnlyWhileTheViewTakesTheMouse) {
  FInputFixture F;
  FInputEvent Motion;
  Motion.Kind = EInputEventKind::MouseMove;
  Motion.DeltaX = 10;
  Motion.DeltaY = -20;  // upwards on the screen
  EXPECT_EQ(F.Frame({Motion}), Lines{}) << "a free pointer does not look";
  FInputEvent Press;
  Press.Kind = EInputEventKind::MouseButtonDown;
  Press.MouseButton = 1;
  // The press is fed in first, so the button is down when the motion arrives. X is 10 * 0.07 =
  // 0.7; the 20 upwards counts as +1.4 until the Y modifier makes it -1.4.
  EXPECT_EQ(F.Frame({Press, Motion}), (Lines{"Look 0.7 -1.4"})) << "held: up becomes a negated y";
  EXPECT_EQ(F.Frame(), Lines{}) << "motion is counted once";
  FInputEvent Release = Press;
  Release.Kind = EInputEventKind::MouseButtonUp;
  F.Frame({Release});
  F.Input->SetMouseCaptured(true);
  EXPECT_EQ(F.Frame({Motion}), (Lines{"Look 0.7 -1.4"})) << "a game-only view always looks";
}

TEST(EnhancedInputTest, WheelStepsAndTheStickWithItsDeadZone) {
  FInputFixture F;
  FInputEvent Wheel;
  Wheel.Kind = EInputEventKind::MouseWheel;
  Wheel.DeltaY = -2;
  EXPECT_EQ(F.Frame({Wheel}), (Lines{"Pace -2 0"}));
  EXPECT_EQ(F.Frame(), Lines{});
  FInputEvent Stick;
  Stick.Kind = EInputEventKind::GamepadAxis;
  Stick.GamepadAxis = SDL_CONTROLLER_AXIS_LEFTY;
  Stick.AxisValue = 0.2f;  // inside the dead zone
  EXPECT_EQ(F.Frame({Stick}), Lines{});
  Stick.AxisValue = -1.0f;  // pushed fully away from the player
  // SDL reports a stick pushed away as negative Y, yet the move comes out as +1, the same as W,
  // although this mapping has no modifiers.
  EXPECT_EQ(F.Frame({Stick}), (Lines{"Move 0 1"}));
}

}  // namespace
