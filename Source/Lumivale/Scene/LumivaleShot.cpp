/*
 * Builds camera shots and does the arithmetic around them. Shots come from a model's extras
 * through ReadShots, from the built-in table through MakeDefaultShots and MakeCornerShot, or from
 * an eye and a target. File coordinates pass through MakerPointToWorld before any rotation is
 * worked out, so every shot holds world positions. The remaining functions are free of shared
 * state: they turn, filter and compare shots, or give timing and lens values.
 */
#include "Scene/LumivaleShot.h"

#include <cmath>
#include <memory>

#include "Shell/LumivaleStrings.h"

// Reorders the axes and scales by a tenth, the second input becoming the height: (1000, 2000,
// 3000) gives (-300, 100, 200).
FVector MakerPointToWorld(double X, double Y, double Z) { return FVector(-Z, X, Y) * 0.1; }

namespace {
// The rotation (pitch, yaw; roll 0) that looks along Direction.
FRotator RotationOf(const FVector& Direction) {
  const double Yaw = RadiansToDegrees(std::atan2(Direction.Y, Direction.X));
  // Measured against the horizontal length, so pitch stays within -90 to 90 degrees; straight up
  // gives 90 with yaw 0.
  const double Pitch = RadiansToDegrees(std::atan2(Direction.Z, Direction.Size2D()));
  return {Pitch, Yaw, 0};
}

FVector TurnAboutVertical(const FVector& V, double Degrees) {
  const double A = DegreesToRadians(Degrees), C = std::cos(A), S = std::sin(A);
  return {V.X * C - V.Y * S, V.X * S + V.Y * C, V.Z};
}

struct FDefaultShot {
  const char* Key;
  double Pitch, Yaw;
};
// Order matters: MakeCornerShot takes row 0. The view from above stops at -89 degrees, which
// leaves it a small horizontal part.
constexpr FDefaultShot DefaultShots[] = {{"shotCorner", -18, -35}, {"shotFront", 0, 0}, {"shotSide", 0, -90}, {"shotAbove", -89, 0}};

FLumivaleShot MakeDefaultShot(const FDefaultShot& Row, const FVector& Centre, float Distance, const FCameraSettings& Look) {
  FLumivaleShot Shot;
  Shot.Name = LocalText(Row.Key);
  Shot.Rotation = FRotator(Row.Pitch, Row.Yaw, 0);
  // Steps back from the centre against the view direction, which puts Centre in the middle of the
  // picture at exactly Distance.
  Shot.Position = Centre - Shot.Rotation.Vector() * Distance;
  Shot.Look = Look;
  Shot.Target = Centre;
  Shot.bHasTarget = true;
  return Shot;
}
}  // namespace

// Out is written only after three numbers have been confirmed, so a failed read leaves it as it
// was. Elements past the third are ignored.
bool ReadVector3(const FJsonValue& Object, const char* Key, FVector& Out) {
  const FJsonValue* Array = FJson::GetArray(Object, Key);
  if (!Array || Array->size() < 3) return false;
  for (int I = 0; I < 3; ++I)
    if (!(*Array)[I].is_number()) return false;
  Out = {(*Array)[0].get<double>(), (*Array)[1].get<double>(), (*Array)[2].get<double>()};
  return true;
}

std::vector<FLumivaleShot> ReadShots(const FJsonValue& Extras) {
  std::vector<FLumivaleShot> Shots;
  const FJsonValue* Array = FJson::GetArray(Extras, "korvix_shots");
  if (!Array) return Shots;
  const FCameraExtras SceneCamera = ReadCameraExtras(Extras);
  for (const FJsonValue& O : *Array) {
    if (!O.is_object()) continue;
    FVector P, T;
    if (!ReadVector3(O, "position", P) || !ReadVector3(O, "target", T)) continue;
    FLumivaleShot Shot;
    const std::string Name = FJson::GetString(O, "name").value_or("");
    // Counts the shots kept so far, not the array index: if the first entry is malformed, an
    // unnamed second one is called "1".
    Shot.Name = Name.empty() ? std::to_string(Shots.size() + 1) : Name;
    Shot.Position = MakerPointToWorld(P.X, P.Y, P.Z);
    Shot.Target = MakerPointToWorld(T.X, T.Y, T.Z);
    Shot.Rotation = RotationOf(Shot.Target - Shot.Position);
    Shot.bHasTarget = true;
    Shot.bInside = FJson::GetBool(O, "inside").value_or(false);
    const FJsonValue* Look = FJson::GetObject(O, "look");
    // A shot without its own "look" passes an empty one, leaving the scene's camera extras to
    // decide.
    Shot.Look = MergeCameraSettings(SceneCamera, Look ? ReadCameraLook(*Look) : FCameraLook());
    Shots.push_back(std::move(Shot));
  }
  return Shots;
}

// Distance at which a sphere of Radius fits the view with a tenth to spare. HalfAngle is
// horizontal; the vertical one follows from Aspect, and the narrower decides. Radius 100, 45
// degrees and Aspect 2 give a vertical half angle of 26.6 degrees, so 110 / 0.447, about 246. The
// lower limits keep a zero aspect or angle from dividing by zero.
float FitDistance(float Radius, float HalfAngle, float Aspect) {
  const float V = std::atan(std::tan(HalfAngle) / std::max(Aspect, 0.0001f));
  const float A = std::max(std::min(V, HalfAngle), 0.0001f);
  return Radius * 1.1f / std::sin(A);
}

std::vector<FLumivaleShot> MakeDefaultShots(const FVector& Centre, float Radius, float HalfAngle, float Aspect, const FCameraSettings& Look) {
  const float Distance = FitDistance(Radius, HalfAngle, Aspect);
  std::vector<FLumivaleShot> Shots;
  for (const FDefaultShot& Row : DefaultShots) Shots.push_back(MakeDefaultShot(Row, Centre, Distance, Look));
  return Shots;
}

FLumivaleShot MakeCornerShot(const FVector& Centre, float Radius, float HalfAngle, float Aspect, const FCameraSettings& Look) {
  return MakeDefaultShot(DefaultShots[0], Centre, FitDistance(Radius, HalfAngle, Aspect), Look);
}

FLumivaleShot MakeShotLookingAt(const std::string& Name, const FVector& Eye, const FVector& Target) {
  FLumivaleShot Shot;
  Shot.Name = Name;
  Shot.Position = Eye;
  Shot.Rotation = RotationOf(Target - Eye);
  Shot.Target = Target;
  Shot.bHasTarget = true;
  return Shot;
}

// Position, target and yaw turn by the same angle, so the framing holds while height and pitch
// stay. Fraction 0.25 is 90 degrees. Yaw is not wrapped: -35 after a full turn becomes 325.
FLumivaleShot RotateShotAround(const FVector& Centre, const FLumivaleShot& Shot, float Fraction) {
  const double Angle = std::clamp(Fraction, 0.0f, 1.0f) * 360.0;
  FLumivaleShot Out = Shot;
  Out.Position = Centre + TurnAboutVertical(Shot.Position - Centre, Angle);
  Out.Rotation.Yaw = Shot.Rotation.Yaw + Angle;
  if (Shot.bHasTarget) Out.Target = Centre + TurnAboutVertical(Shot.Target - Centre, Angle);
  return Out;
}

// Chooses the corner whose direction back to the camera lies nearest to 100 degrees from
// Direction, seen from above. For (0, 1, 0), yaw 35 gives 125 degrees and -35 gives 55; 25 off
// beats 45 off, so 35 is returned. A tie or a direction with no horizontal part gives -35.
float PickCornerYaw(const FVector& Direction) {
  FVector D(Direction.X, Direction.Y, 0);
  D = D.SizeSquared() <= 1e-8 ? FVector() : D / D.Size();
  if (std::abs(D.X) <= 0.0001 && std::abs(D.Y) <= 0.0001) return -35.0f;
  auto AngleTo = [&](double Yaw) {
    const FVector F = FRotator(0, Yaw, 0).Vector();
    return static_cast<float>(RadiansToDegrees(std::acos(std::clamp(-F.Dot(D), -1.0, 1.0))));
  };
  return std::abs(AngleTo(35) - 100.0f) < std::abs(AngleTo(-35) - 100.0f) ? 35.0f : -35.0f;
}

// With both kinds present, keeps the first outside shot, puts it in front and adds the inside ones
// in order: outside A, inside B, outside C, inside D become A, B, D. With one kind only, the list
// comes back whole and bChanged is false.
std::vector<FLumivaleShot> PreferInsideShots(const std::vector<FLumivaleShot>& Shots, bool& bChanged) {
  auto Outside = std::find_if(Shots.begin(), Shots.end(), [](const FLumivaleShot& S) { return !S.bInside; });
  const bool bAnyInside = std::any_of(Shots.begin(), Shots.end(), [](const FLumivaleShot& S) { return S.bInside; });
  bChanged = Outside != Shots.end() && bAnyInside;
  if (!bChanged) return Shots;
  std::vector<FLumivaleShot> Out = {*Outside};
  for (const FLumivaleShot& S : Shots)
    if (S.bInside) Out.push_back(S);
  return Out;
}

// Compares by position in the list, and only place, rotation and field of view; shots differing in
// name, target or other look settings still count as equal.
bool ShotsEqual(const std::vector<FLumivaleShot>& A, const std::vector<FLumivaleShot>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (A[I].Position != B[I].Position || A[I].Rotation != B[I].Rotation || A[I].Look.Fov != B[I].Look.Fov) return false;
  return true;
}

// Eases in and out, with no slope at either end: 0.25 gives 0.156 and 0.5 gives 0.5.
float Smoothstep(float X) {
  const float T = std::clamp(X, 0.0f, 1.0f);
  return T * T * (3.0f - 2.0f * T);
}

// Distance 1000 at Speed 500 takes 0.8 + 1.2 = 2 seconds. A speed of zero or less gives the
// minimum, 0.8.
float TransitionSeconds(float Distance, float Speed) {
  return std::clamp(0.8f + (Speed > 0 ? 0.6f * Distance / Speed : 0.0f), 0.8f, 3.0f);
}

// Width grows with the square of the focus distance and shrinks with Depth: 100, 100 and 45
// degrees give about 15.6, and doubling the distance gives four times that. The angle stops at
// 1.5, short of a right angle, where the tangent would run away.
float AutoSensorWidth(float FocusDistance, float Depth, float HalfAngle) {
  const double T = std::tan(std::clamp(HalfAngle, 0.01f, 1.5f));
  const double U = std::max(FocusDistance, 0.0001f), S = std::max(Depth, 0.0001f);
  const double Width = static_cast<double>(0.0155556f) / S * T * T * 10.0 * U * U;
  return static_cast<float>(std::clamp(Width, 0.01, 2000.0));
}

// Destination must be raw storage for Count shots: they are constructed in place, not assigned, so
// shots already living there would never be destroyed.
void CopyShots(const FLumivaleShot* Source, FLumivaleShot* Destination, std::size_t Count) {
  for (std::size_t I = 0; I < Count; ++I) std::construct_at(Destination + I, Source[I]);
}

// Ends the shots' lifetimes but does not free their storage, which remains the caller's.
void DestroyShots(FLumivaleShot* Shots, std::size_t Count) {
  for (std::size_t I = 0; I < Count; ++I) std::destroy_at(Shots + I);
}
