#pragma once
// Shots: named camera positions with a view direction, a lens and the point they look at. A
// model brings its own in the scene extra "korvix_shots" (glTF axes, millimetres); otherwise four
// default shots are made around its bounds. Pure functions, game thread (names are looked up
// in the string table). ReadShots is safe for untrusted JSON: malformed shots are skipped.
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Json/Json.h"
#include "Scene/LumivaleCameraSettings.h"

struct FLumivaleShot {
  std::string Name;  // localised, shown in the shots panel
  FVector Position;  // cm
  FRotator Rotation;
  bool bInside = false;
  FCameraSettings Look;
  FVector Target;  // cm, meaningful when bHasTarget
  bool bHasTarget = false;
};

// A maker's point in the file's y-up millimetres as a world point in z-up centimetres.
FVector MakerPointToWorld(double X, double Y, double Z);

// The array Key of Object when it holds at least three numbers.
bool ReadVector3(const FJsonValue& Object, const char* Key, FVector& Out);
std::vector<FLumivaleShot> ReadShots(const FJsonValue& Extras);

// The camera distance at which a sphere of Radius fits the narrower view angle with a tenth
// to spare; HalfAngle is the horizontal half angle in radians.
float FitDistance(float Radius, float HalfAngle, float Aspect);
// "shotCorner", "shotFront", "shotSide", "shotAbove" around Centre.
std::vector<FLumivaleShot> MakeDefaultShots(const FVector& Centre, float Radius, float HalfAngle, float Aspect, const FCameraSettings& Look);
FLumivaleShot MakeCornerShot(const FVector& Centre, float Radius, float HalfAngle, float Aspect, const FCameraSettings& Look);
FLumivaleShot MakeShotLookingAt(const std::string& Name, const FVector& Eye, const FVector& Target);
// Shot turned about the vertical through Centre by Fraction (0..1) of a full turn.
FLumivaleShot RotateShotAround(const FVector& Centre, const FLumivaleShot& Shot, float Fraction);
// -35 or 35: the corner view whose direction lies nearer to 100 degrees from Direction.
float PickCornerYaw(const FVector& Direction);
// With both outside and inside shots: the first outside shot, then every inside shot.
std::vector<FLumivaleShot> PreferInsideShots(const std::vector<FLumivaleShot>& Shots, bool& bChanged);
// Same positions, rotations and fields of view, shot by shot.
bool ShotsEqual(const std::vector<FLumivaleShot>& A, const std::vector<FLumivaleShot>& B);
float Smoothstep(float X);
// Seconds for a camera move of Distance cm at Speed cm/s: 0.8 to 3.0.
float TransitionSeconds(float Distance, float Speed);
// The sensor width of the soft-background view when no f-stop is given (f/2.8).
float AutoSensorWidth(float FocusDistance, float Depth, float HalfAngle);
// Owners of shot arrays copy and destroy runs of shots in place with these.
void CopyShots(const FLumivaleShot* Source, FLumivaleShot* Destination, std::size_t Count);
void DestroyShots(FLumivaleShot* Shots, std::size_t Count);
