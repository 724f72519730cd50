#pragma once
// Moves a character's capsule: walking on floors (with step height, ledges and sliding along
// walls), falling under gravity, and flying; each with acceleration, braking and a top speed.
// With the capsule's collision on, every move is a sweep, so the capsule never passes through
// placed geometry whatever the frame time; with it off the capsule moves freely. Game thread
// only; stepped by its character's tick (ACharacter::Tick), before what subclasses add to it.
#include <cstdint>

#include "Core/Math.h"
#include "Physics/CollisionTypes.h"
#include "World/ActorComponent.h"

class UCapsuleComponent;

enum class EMovementMode : uint8_t { MOVE_None, MOVE_Walking, MOVE_Falling, MOVE_Flying, MOVE_Custom };

class UCharacterMovementComponent : public UActorComponent {
 public:
  // Speeds cm/s, accelerations cm/s².
  float MaxWalkSpeed = 600.0f;
  float MaxFlySpeed = 600.0f;
  float MaxAcceleration = 2048.0f;
  float BrakingDecelerationWalking = 2048.0f;
  float BrakingDecelerationFlying = 0.0f;
  float BrakingDecelerationFalling = 0.0f;
  // Friction while walking, and the factor it has while braking.
  float GroundFriction = 8.0f;
  float BrakingFrictionFactor = 2.0f;
  // The friction of the air a flying character moves through.
  float FlyingFriction = 0.15f;
  // Share of the input acceleration a falling character keeps.
  float AirControl = 0.05f;
  float GravityScale = 1.0f;
  // Highest step climbed while walking, cm.
  float MaxStepHeight = 45.0f;
  // The smallest normal z of a floor one can stand on (about 44.8 degrees of slope).
  float WalkableFloorZ = 0.71f;
  // Whether a walking character walks off a ledge (and falls) or stops at it.
  bool bCanWalkOffLedges = true;
  // Moves longer than this are cut into several steps, so floors and steps are met in order.
  float MaxSimulationTimeStep = 0.05f;

  FVector Velocity;

  void SetUpdatedComponent(UCapsuleComponent* Capsule) { UpdatedComponent = Capsule; }
  UCapsuleComponent* GetUpdatedComponent() const { return UpdatedComponent; }

  void SetMovementMode(EMovementMode NewMode, uint8_t NewCustomMode = 0);
  EMovementMode MovementMode = EMovementMode::MOVE_Walking;
  uint8_t CustomMovementMode = 0;
  bool IsWalking() const { return MovementMode == EMovementMode::MOVE_Walking; }
  bool IsFalling() const { return MovementMode == EMovementMode::MOVE_Falling; }
  bool IsFlying() const { return MovementMode == EMovementMode::MOVE_Flying; }

  // The top speed of the current mode.
  float GetMaxSpeed() const;
  float GetGravityZ() const;

  // Movement input in world space, gathered until the next tick; its length is limited to 1
  // there, so diagonal keys do not move faster.
  void AddInputVector(const FVector& WorldVector);
  FVector GetPendingInputVector() const { return PendingInput; }
  FVector GetCurrentAcceleration() const { return Acceleration; }
  void StopMovementImmediately() { Velocity = FVector::Zero(); }

  void TickComponent(float DeltaSeconds);

  // The floor under the capsule's flat base within reach (a walkable surface at most the step
  // height above the feet and at most the step height and a little below): its height.
  bool FindFloor(double& OutFloorZ) const;

 private:
  bool CollisionOn() const;
  FCollisionQueryParams QueryParams(const char* Tag) const;
  void CalcVelocity(float DeltaSeconds, float Friction, float BrakingDeceleration);
  void ApplyBraking(float DeltaSeconds, float Friction, float BrakingDeceleration);
  void PhysWalking(float DeltaSeconds);
  void PhysFalling(float DeltaSeconds);
  void PhysFlying(float DeltaSeconds);
  // Sweeps by Delta and slides along what it meets (walking: steps up, climbs ramps, slides level).
  void MoveAndSlide(const FVector& Delta, bool bWalking);
  bool StepUp(const FVector& Delta);
  bool SnapToFloor();
  bool Sweep(const FVector& Delta, FHitResult& Hit) const;

  UCapsuleComponent* UpdatedComponent = nullptr;
  FVector PendingInput;
  FVector Acceleration;
};
