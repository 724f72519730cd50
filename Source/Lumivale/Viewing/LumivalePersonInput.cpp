// The person's input: eight named actions with fixed keys in one mapping context made in code,
// one more action per extra key, and their handlers.
#include <cmath>

#include "Character/PlayerControlComponent.h"
#include "Input/InputModifier.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"

namespace {

// An axis value must exceed this before OnMove or OnLook ends a running transition. Smaller values
// still go on to the movement and look calls.
constexpr double InterruptThreshold = 0.0001;
constexpr double TurnYawDegreesPerSecond = 90;
constexpr double TurnPitchDegreesPerSecond = 60;
constexpr double TurnPitchLimit = 85;
// The two steps are reciprocal, so a wheel step up and one down cancel out: 1 becomes 1.25 and
// then 1 again. This no longer holds once a limit has cut a step: from 9, a step up gives 10
// instead of 11.25, and the step down then gives 8.
constexpr float PaceStepUp = 1.25f, PaceStepDown = 0.8f, PaceMin = 0.1f, PaceMax = 10.0f;

TObjectPtr<UInputAction> NewAction(const char* Name, EInputActionValueType Type) {
  auto Action = NewObject<UInputAction>(nullptr);
  Action->SetName(Name);
  Action->ValueType = Type;
  return Action;
}

enum class EKeyModifiers { None, Negate, NegateY, Swizzle, NegateSwizzle };

// Modifiers act in the order they are pushed. For NegateSwizzle a key value of 1 on X first
// becomes -1 and then moves to Y.
void Map(UInputMappingContext& Context, const TObjectPtr<UInputAction>& Action, const char* Key, EKeyModifiers Modifiers) {
  FEnhancedActionKeyMapping& Mapping = Context.MapKey(Action, FKey(Key));
  auto Negate = [](bool bY, bool bX) {
    auto M = NewObject<UInputModifierNegate>(nullptr);
    M->bX = bX;
    M->bY = bY;
    M->bZ = false;
    return M;
  };
  switch (Modifiers) {
    case EKeyModifiers::None: break;
    case EKeyModifiers::Negate: Mapping.Modifiers.push_back(Negate(true, true)); break;
    case EKeyModifiers::NegateY: Mapping.Modifiers.push_back(Negate(true, false)); break;
    case EKeyModifiers::Swizzle: Mapping.Modifiers.push_back(NewObject<UInputModifierSwizzleAxis>(nullptr)); break;
    case EKeyModifiers::NegateSwizzle:
      Mapping.Modifiers.push_back(Negate(true, true));
      Mapping.Modifiers.push_back(NewObject<UInputModifierSwizzleAxis>(nullptr));
      break;
  }
}

// A unit vector along V; kept when already of length 1, zero when too short to give a direction.
FVector UnitOrZero(const FVector& V) {
  // Squared lengths are compared, so 1e-8 stands for a length of 0.0001. Dividing by anything
  // shorter would blow rounding noise up into a direction.
  const double Squared = V.SizeSquared();
  if (Squared == 1.0) return V;
  return Squared >= 1e-8 ? V / std::sqrt(Squared) : FVector::Zero();
}

}  // namespace

void ALumivalePerson::CreateInput() {
  // SetupPlayerInputComponent and PawnClientRestart both call this, and whichever runs first makes
  // the input. Later calls must keep the same objects, since the handlers are bound to these
  // actions and the extra keys are mapped in this context.
  if (Mapping) return;
  using T = EInputActionValueType;
  using M = EKeyModifiers;
  MoveAction = NewAction("Move", T::Axis2D);
  LookAction = NewAction("Look", T::Axis2D);
  RiseAction = NewAction("Rise", T::Axis1D);
  ModeAction = NewAction("Mode", T::Boolean);
  BackAction = NewAction("Back", T::Boolean);
  PaceAction = NewAction("Pace", T::Axis1D);
  TurnAction = NewAction("Turn", T::Axis2D);
  HoldMouseAction = NewAction("HoldMouse", T::Boolean);
  Mapping = NewObject<UInputMappingContext>(nullptr);
  Mapping->SetName("Lumivale");
  UInputMappingContext& C = *Mapping;
  // A pressed key reports its value on X, while OnMove reads X as right and Y as forward. D and A
  // therefore stay on X, and W and S are swizzled to Y: S goes from 1 to -1 on X and ends as Y =
  // -1, a step back.
  Map(C, MoveAction, "W", M::Swizzle);
  Map(C, MoveAction, "S", M::NegateSwizzle);
  Map(C, MoveAction, "D", M::None);
  Map(C, MoveAction, "A", M::Negate);
  Map(C, MoveAction, "Gamepad_Left2D", M::None);
  // Only Y is negated for the mouse and the right stick: pitch is flipped and yaw keeps its sign.
  Map(C, LookAction, "Mouse2D", M::NegateY);
  Map(C, LookAction, "Gamepad_Right2D", M::NegateY);
  Map(C, RiseAction, "E", M::None);
  Map(C, RiseAction, "Q", M::Negate);
  Map(C, RiseAction, "Gamepad_RightShoulder", M::None);
  Map(C, RiseAction, "Gamepad_LeftShoulder", M::Negate);
  Map(C, ModeAction, "F", M::None);
  Map(C, ModeAction, "Gamepad_FaceButton_Top", M::None);
  Map(C, BackAction, "Escape", M::None);
  Map(C, BackAction, "Gamepad_FaceButton_Right", M::None);
  Map(C, PaceAction, "MouseWheelAxis", M::None);
  Map(C, TurnAction, "Right", M::None);
  Map(C, TurnAction, "Left", M::Negate);
  Map(C, TurnAction, "Up", M::Swizzle);
  Map(C, TurnAction, "Down", M::NegateSwizzle);
  Map(C, HoldMouseAction, "Tab", M::None);
}

void ALumivalePerson::SetupPlayerInputComponent(UEnhancedInputComponent* PlayerInputComponent) {
  ACharacter::SetupPlayerInputComponent(PlayerInputComponent);
  if (!PlayerInputComponent) return;
  // The action pointers are null until this has run, so it has to come before the first
  // BindAction.
  CreateInput();
  UEnhancedInputComponent& Input = *PlayerInputComponent;
  Input.BindAction(MoveAction.get(), ETriggerEvent::Triggered, this, &ALumivalePerson::OnMove);
  Input.BindAction(LookAction.get(), ETriggerEvent::Triggered, this, &ALumivalePerson::OnLook);
  Input.BindAction(RiseAction.get(), ETriggerEvent::Triggered, this, &ALumivalePerson::OnRise);
  // Started fires once per press, Triggered on every frame the key is held. With Triggered here,
  // holding the key would switch between walking and flying over and over.
  Input.BindAction(ModeAction.get(), ETriggerEvent::Started, this, &ALumivalePerson::OnMode);
  Input.BindAction(BackAction.get(), ETriggerEvent::Started, this, &ALumivalePerson::OnBack);
  Input.BindAction(PaceAction.get(), ETriggerEvent::Triggered, this, &ALumivalePerson::OnPace);
  Input.BindAction(TurnAction.get(), ETriggerEvent::Triggered, this, &ALumivalePerson::OnTurn);
  Input.BindAction(HoldMouseAction.get(), ETriggerEvent::Started, this, &ALumivalePerson::OnHoldMouse);
  BindKeyActions();
}

void ALumivalePerson::PawnClientRestart() {
  ACharacter::PawnClientRestart();
  UPlayerControlComponent* Control = GetPlayerControl();
  if (!Control) return;
  CreateInput();
  UEnhancedPlayerInput* Subsystem = Control->GetPlayerInput();
  // Clearing first leaves the person's context as the only source of mappings. Keys already held
  // at this moment are ignored until they are released, so a press meant for something else does
  // not act on the new pawn.
  Subsystem->ClearAllMappings();
  FModifyContextOptions Options;
  Options.bIgnoreAllPressedKeysUntilRelease = true;
  Options.bForceImmediately = false;
  Options.bNotifyUserSettings = false;
  Subsystem->AddMappingContext(Mapping, 0, Options);
}

// May be called before any input exists. The key then waits in KeyBindings with bBound false, and
// SetupPlayerInputComponent binds it through BindKeyActions.
void ALumivalePerson::AddKeyAction(const FKey& Key, std::function<void()> Handler) {
  KeyBindings.push_back({Key, std::move(Handler), false});
  BindKeyActions();
}

void ALumivalePerson::BindKeyActions() {
  UEnhancedInputComponent* Input = GetInputComponent();
  if (!Mapping || !Input) return;
  bool bAny = false;
  for (size_t Index = 0; Index < KeyBindings.size(); ++Index) {
    FLumivaleKeyBinding& Binding = KeyBindings[Index];
    if (Binding.bBound) continue;
    auto Action = NewObject<UInputAction>(nullptr);
    Action->ValueType = EInputActionValueType::Boolean;
    KeyActions.push_back(Action);
    Mapping->MapKey(Action, Binding.Key);
    // The lambda holds a weak pointer and an index. The input component may call it after the
    // person is gone, and a reference into KeyBindings would dangle as soon as another key makes
    // the vector grow.
    TWeakObjectPtr<ALumivalePerson> Weak(this);
    Input->BindAction(Action.get(), ETriggerEvent::Started, [Weak, Index](const FInputActionValue&) {
      ALumivalePerson* Person = Weak.Get();
      if (Person && Index < Person->KeyBindings.size() && Person->KeyBindings[Index].Handler) Person->KeyBindings[Index].Handler();
    });
    Binding.bBound = true;
    bAny = true;
  }
  if (!bAny) return;
  // The context may already be in use by the player input, which sees new keys only after a
  // rebuild. One request after the loop covers all keys added in this call.
  if (UPlayerControlComponent* Control = GetPlayerControl()) {
    FModifyContextOptions Options;
    Options.bIgnoreAllPressedKeysUntilRelease = true;
    Control->GetPlayerInput()->RequestRebuildControlMappings(Options);
  }
}

void ALumivalePerson::OnMove(const FInputActionValue& Value) {
  const FVector2D V = Value.GetAxis2D();
  if (std::abs(V.X) > InterruptThreshold || std::abs(V.Y) > InterruptThreshold) Interrupt();
  if (!GetPlayerControl()) return;
  const FRotator Control = GetControlRotation();
  const FRotator YawOnly(0, Control.Yaw, 0);
  const FVector Right = UnitOrZero(YawOnly.RotateVector({0, 1, 0}));
  // Flying follows the full view direction, so looking up and moving forward climbs. Walking uses
  // yaw alone, so looking at the floor does not shorten the step.
  const FVector Forward = Mode == ELumivaleMoveMode::Fly ? Control.Vector() : YawOnly.RotateVector({1, 0, 0});
  AddMovementInput(Forward, float(V.Y));
  AddMovementInput(Right, float(V.X));
}

void ALumivalePerson::OnLook(const FInputActionValue& Value) {
  const FVector2D V = Value.GetAxis2D();
  if (std::abs(V.X) > InterruptThreshold || std::abs(V.Y) > InterruptThreshold) Interrupt();
  float K = 1.0f;
  // The plain scene view keeps K at 1. Otherwise K is the shown tangent over the camera's own:
  // with 0.25 shown against 0.5, K is 0.5 and the same mouse travel turns the view half as far.
  if (!Lens.IsBlendDone() || Lens.Current.Fov) {
    // Looking is slower when zoomed in.
    const float Aspect = FLumivaleLens::ViewportAspect();
    K = FLumivaleLens::SafeRatio(Lens.GetBlendedTanHalfVertical(Aspect), Lens.GetOwnTanHalfVertical(Aspect));
  }
  AddControllerYawInput(K * float(V.X));
  AddControllerPitchInput(K * float(V.Y));
}

void ALumivalePerson::OnRise(const FInputActionValue& Value) {
  // Returning before Interrupt means the rise keys neither move a walking person nor bring back
  // the scene's lens.
  if (Mode != ELumivaleMoveMode::Fly) return;
  const float V = Value.GetAxis1D();
  if (std::abs(V) > 1e-8f) Interrupt();
  AddMovementInput({0, 0, 1}, V);
}

void ALumivalePerson::OnPace(const FInputActionValue& Value) {
  const float V = Value.GetAxis1D();
  if (V > 0) Pace = std::min(Pace * PaceStepUp, PaceMax);
  else if (V < 0) Pace = std::max(Pace * PaceStepDown, PaceMin);
  ApplySpeeds();
}

void ALumivalePerson::OnTurn(const FInputActionValue& Value) {
  UPlayerControlComponent* Control = GetPlayerControl();
  // The rotation is written straight to the controller, bypassing the look input calls, so the
  // ignore state has to be checked here.
  if (!Control || Control->IsLookInputIgnored()) return;
  Interrupt();
  const FVector2D V = Value.GetAxis2D();
  const double Dt = Control->GetInputDeltaSeconds();
  const FRotator R = Control->GetControlRotation();
  const double Yaw = FRotator::NormalizeAxis(R.Yaw + V.X * TurnYawDegreesPerSecond * Dt);
  // The control pitch can be stored as 350 for 10 degrees down. Without normalising first, the
  // clamp would turn that into 85 and throw the view upwards. Holding Up for half a second adds 30
  // degrees.
  const double Pitch = std::clamp(FRotator::NormalizeAxis(R.Pitch) + V.Y * TurnPitchDegreesPerSecond * Dt, -TurnPitchLimit, TurnPitchLimit);
  Control->SetControlRotation({Pitch, Yaw, R.Roll});
}

void ALumivalePerson::OnMode() { ToggleMode(); }
void ALumivalePerson::OnBack() { BackPressed.Broadcast(); }
void ALumivalePerson::OnHoldMouse() { HoldMousePressed.Broadcast(); }
