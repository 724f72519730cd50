/*
 * Supplies the vector, rotation, transform, box and colour types that geometry code computes with.
 * Angles enter as an FRotator in degrees and become an FQuat, which does the actual turning;
 * FTransform stores the quaternion and adds scale and translation. Boxes grow from points and can
 * be carried through a transform. The rotation formulas expect unit quaternions, which is why
 * composed rotations are normalized again.
 */
#pragma once
// Engine conventions: centimetres, z up, angles in degrees; yaw turns about +z from +x toward +y.
#include <algorithm>
#include <cmath>
#include <cstdint>

inline constexpr double PiValue = 3.14159265358979323846;
inline constexpr double DegreesToRadians(double Degrees) { return Degrees * (PiValue / 180.0); }
inline constexpr double RadiansToDegrees(double Radians) { return Radians * (180.0 / PiValue); }

struct FVector2D {
  double X = 0, Y = 0;
  constexpr FVector2D() = default;
  constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}
  constexpr FVector2D operator+(const FVector2D& O) const { return {X + O.X, Y + O.Y}; }
  constexpr FVector2D operator-(const FVector2D& O) const { return {X - O.X, Y - O.Y}; }
  constexpr FVector2D operator*(double S) const { return {X * S, Y * S}; }
  constexpr bool operator==(const FVector2D&) const = default;
  double Size() const { return std::sqrt(X * X + Y * Y); }
};

struct FVector {
  double X = 0, Y = 0, Z = 0;
  constexpr FVector() = default;
  constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
  static constexpr FVector Zero() { return {0, 0, 0}; }
  static constexpr FVector One() { return {1, 1, 1}; }
  static constexpr FVector Up() { return {0, 0, 1}; }
  constexpr FVector operator+(const FVector& O) const { return {X + O.X, Y + O.Y, Z + O.Z}; }
  constexpr FVector operator-(const FVector& O) const { return {X - O.X, Y - O.Y, Z - O.Z}; }
  constexpr FVector operator-() const { return {-X, -Y, -Z}; }
  constexpr FVector operator*(double S) const { return {X * S, Y * S, Z * S}; }
  // Multiplies component by component, which is how FTransform applies its scale; Dot and Cross
  // are the geometric products.
  constexpr FVector operator*(const FVector& O) const { return {X * O.X, Y * O.Y, Z * O.Z}; }
  constexpr FVector operator/(double S) const { return {X / S, Y / S, Z / S}; }
  FVector& operator+=(const FVector& O) { X += O.X; Y += O.Y; Z += O.Z; return *this; }
  FVector& operator-=(const FVector& O) { X -= O.X; Y -= O.Y; Z -= O.Z; return *this; }
  FVector& operator*=(double S) { X *= S; Y *= S; Z *= S; return *this; }
  // Compares exactly, so results of arithmetic that should agree may still differ in the last
  // bits; IsNearlyZero on the difference allows for that.
  constexpr bool operator==(const FVector&) const = default;
  constexpr double Dot(const FVector& O) const { return X * O.X + Y * O.Y + Z * O.Z; }
  // The order of the operands sets the sign: +x cross +y gives +z, and +y cross +x gives -z.
  constexpr FVector Cross(const FVector& O) const { return {Y * O.Z - Z * O.Y, Z * O.X - X * O.Z, X * O.Y - Y * O.X}; }
  constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
  double Size() const { return std::sqrt(SizeSquared()); }
  double Size2D() const { return std::sqrt(X * X + Y * Y); }
  bool IsFinite() const { return std::isfinite(X) && std::isfinite(Y) && std::isfinite(Z); }
  bool IsNearlyZero(double Tolerance = 1e-8) const {
    return std::abs(X) <= Tolerance && std::abs(Y) <= Tolerance && std::abs(Z) <= Tolerance;
  }
  // The unit vector, or zero when the length is too small to give a direction.
  FVector GetSafeNormal(double Tolerance = 1e-8) const {
    const double Squared = SizeSquared();
    // Tolerance is held against the squared length, so the default 1e-8 turns vectors shorter than
    // 0.0001 into zero. The finite check also catches NaN, which the comparison lets through.
    if (Squared < Tolerance || !std::isfinite(Squared)) return Zero();
    return *this / std::sqrt(Squared);
  }
  static double Distance(const FVector& A, const FVector& B) { return (A - B).Size(); }
  static FVector Min(const FVector& A, const FVector& B) { return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::min(A.Z, B.Z)}; }
  static FVector Max(const FVector& A, const FVector& B) { return {std::max(A.X, B.X), std::max(A.Y, B.Y), std::max(A.Z, B.Z)}; }
};
inline constexpr FVector operator*(double S, const FVector& V) { return V * S; }

struct FVector4 {
  double X = 0, Y = 0, Z = 0, W = 0;
  constexpr bool operator==(const FVector4&) const = default;
};

struct FIntPoint {
  int32_t X = 0, Y = 0;
  constexpr bool operator==(const FIntPoint&) const = default;
};

// Declared ahead because FRotator returns an FQuat; the members that need the full type are
// defined after it.
struct FQuat;

// Pitch about +y (up is positive), yaw about +z, roll about +x; degrees.
struct FRotator {
  double Pitch = 0, Yaw = 0, Roll = 0;
  constexpr FRotator() = default;
  constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
  static constexpr FRotator Zero() { return {}; }
  constexpr bool operator==(const FRotator&) const = default;
  // Adds angle by angle without wrapping, so 170 and 20 give 190 until GetNormalized makes it
  // -170. It does not compose two rotations; the product of their quaternions does.
  constexpr FRotator operator+(const FRotator& O) const { return {Pitch + O.Pitch, Yaw + O.Yaw, Roll + O.Roll}; }
  constexpr FRotator operator-(const FRotator& O) const { return {Pitch - O.Pitch, Yaw - O.Yaw, Roll - O.Roll}; }
  constexpr FRotator operator*(double S) const { return {Pitch * S, Yaw * S, Roll * S}; }
  // An angle in (-180, 180].
  static double NormalizeAxis(double Angle) {
    // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough:
    // -190 becomes 170, and -180 becomes 180.
    Angle = std::fmod(Angle, 360.0);
    if (Angle > 180.0) Angle -= 360.0;
    else if (Angle <= -180.0) Angle += 360.0;
    return Angle;
  }
  FRotator GetNormalized() const { return {NormalizeAxis(Pitch), NormalizeAxis(Yaw), NormalizeAxis(Roll)}; }
  // The direction the rotation looks along (its +x axis).
  FVector Vector() const {
    const double P = DegreesToRadians(Pitch), Y = DegreesToRadians(Yaw);
    // Roll plays no part because it turns about this very axis. Pitch 0 and yaw 90 give +y; pitch
    // 90 gives +z, up to rounding.
    return {std::cos(P) * std::cos(Y), std::cos(P) * std::sin(Y), std::sin(P)};
  }
  FQuat Quaternion() const;
  FVector RotateVector(const FVector& V) const;
  FVector UnrotateVector(const FVector& V) const;
};

struct FQuat {
  double X = 0, Y = 0, Z = 0, W = 1;
  static constexpr FQuat Identity() { return {}; }
  // The axis may have any length that GetSafeNormal accepts. A quaternion holds the sine and
  // cosine of half the angle, hence the 0.5.
  static FQuat FromAxisAngle(const FVector& Axis, double AngleRadians) {
    const FVector N = Axis.GetSafeNormal();
    const double S = std::sin(AngleRadians * 0.5);
    return {N.X * S, N.Y * S, N.Z * S, std::cos(AngleRadians * 0.5)};
  }
  FQuat operator*(const FQuat& Q) const {  // this after Q
    return {W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y, W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
            W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W, W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z};
  }
  // Negating the vector part gives the inverse only for a unit quaternion, as no division by the
  // length is made.
  FQuat Inverse() const { return {-X, -Y, -Z, W}; }
  FVector RotateVector(const FVector& V) const {
    const FVector Q(X, Y, Z);
    // This form gives the same result as the product q * v * inverse(q) with two cross products,
    // for unit quaternions. For 90 degrees about +z and V = (1, 0, 0), T * W is (0, 1, 0) and
    // Q.Cross(T) is (-1, 0, 0), so the sum is (0, 1, 0).
    const FVector T = Q.Cross(V) * 2.0;
    return V + T * W + Q.Cross(T);
  }
  FVector UnrotateVector(const FVector& V) const { return Inverse().RotateVector(V); }
  FQuat GetNormalized() const {
    const double L = std::sqrt(X * X + Y * Y + Z * Z + W * W);
    // A zero quaternion has no direction to keep and becomes the identity instead of dividing by
    // zero.
    return L > 0 ? FQuat{X / L, Y / L, Z / L, W / L} : Identity();
  }
  FRotator Rotator() const {
    // Rounding can carry the value just past 1, where asin would give NaN; the clamp prevents
    // that.
    const double SinPitch = std::clamp(2.0 * (W * Y - Z * X), -1.0, 1.0);
    // The engine's convention: positive pitch looks up, so the sign follows the +y axis rule flipped.
    const double Pitch = RadiansToDegrees(std::asin(SinPitch));
    const double Yaw = RadiansToDegrees(std::atan2(2.0 * (W * Z + X * Y), 1.0 - 2.0 * (Y * Y + Z * Z)));
    const double Roll = RadiansToDegrees(std::atan2(2.0 * (W * X + Y * Z), 1.0 - 2.0 * (X * X + Y * Y)));
    // Pitch comes back within -90 to 90, so a rotator outside that range returns as other angles
    // for the same rotation: pitch 120 alone becomes pitch 60 with half turns in yaw and roll.
    return {-Pitch, Yaw, Roll};
  }
};

inline FQuat FRotator::Quaternion() const {
  // Roll about x first, then pitch (positive looks up, so about -y), then yaw about z.
  const FQuat R = FQuat::FromAxisAngle({1, 0, 0}, DegreesToRadians(Roll));
  const FQuat P = FQuat::FromAxisAngle({0, -1, 0}, DegreesToRadians(Pitch));
  const FQuat Yq = FQuat::FromAxisAngle({0, 0, 1}, DegreesToRadians(Yaw));
  return Yq * P * R;
}
// Builds the quaternion anew at each call; to turn many vectors by one rotator, take Quaternion()
// once and use that.
inline FVector FRotator::RotateVector(const FVector& V) const { return Quaternion().RotateVector(V); }
inline FVector FRotator::UnrotateVector(const FVector& V) const { return Quaternion().UnrotateVector(V); }

// Scale, then rotation, then translation.
struct FTransform {
  FQuat Rotation;
  FVector Translation;
  FVector Scale3D = FVector::One();
  FTransform() = default;
  FTransform(const FRotator& R, const FVector& T, const FVector& S = FVector::One()) : Rotation(R.Quaternion()), Translation(T), Scale3D(S) {}
  FTransform(const FQuat& R, const FVector& T, const FVector& S = FVector::One()) : Rotation(R), Translation(T), Scale3D(S) {}
  static FTransform Identity() { return {}; }
  FVector GetLocation() const { return Translation; }
  FRotator Rotator() const { return Rotation.Rotator(); }
  // With scale 2, yaw 90 and translation (10, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), then
  // (0, 2, 0), then (10, 2, 0).
  FVector TransformPosition(const FVector& P) const { return Rotation.RotateVector(P * Scale3D) + Translation; }
  // Leaves out the translation, as suits offsets and directions. Scale still applies, so a unit
  // vector may not stay one.
  FVector TransformVector(const FVector& V) const { return Rotation.RotateVector(V * Scale3D); }
  FVector InverseTransformPosition(const FVector& P) const {
    // Undoes the steps of TransformPosition in reverse order: translation, rotation, then scale.
    // The components of Scale3D have to be non-zero for the division.
    const FVector Local = Rotation.UnrotateVector(P - Translation);
    return {Local.X / Scale3D.X, Local.Y / Scale3D.Y, Local.Z / Scale3D.Z};
  }
  // Child * Parent: the child's transform expressed in the parent's space becomes world space.
  FTransform operator*(const FTransform& Parent) const {
    FTransform Out;
    // The parent's rotation stands on the left because it acts after the child's. Normalizing
    // keeps rounding errors from building up along a chain of parents.
    Out.Rotation = (Parent.Rotation * Rotation).GetNormalized();
    Out.Scale3D = Scale3D * Parent.Scale3D;
    // The child's origin is a point in the parent's space: with the parent at (100, 0, 0) and yaw
    // 90, a child at (10, 0, 0) lands at (100, 10, 0).
    Out.Translation = Parent.TransformPosition(Translation);
    return Out;
  }
  // The transform that, composed with Parent, gives this one.
  FTransform GetRelativeTransform(const FTransform& Parent) const {
    FTransform Out;
    const FQuat InvParent = Parent.Rotation.Inverse();
    // Multiplying by the parent's inverse on the left cancels the parent's rotation, which
    // operator* puts on that side.
    Out.Rotation = (InvParent * Rotation).GetNormalized();
    Out.Scale3D = {Scale3D.X / Parent.Scale3D.X, Scale3D.Y / Parent.Scale3D.Y, Scale3D.Z / Parent.Scale3D.Z};
    Out.Translation = Parent.InverseTransformPosition(Translation);
    return Out;
  }
};

// An axis-aligned box; invalid (empty) until something is added to it.
struct FBox {
  // Min and Max mean something only while bIsValid is true; their zeros in an empty box are not a
  // point at the origin.
  FVector Min, Max;
  bool bIsValid = false;
  FBox() = default;
  // The corners are taken as given, without sorting, so the caller passes the smaller value of
  // each axis in InMin.
  FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}
  FBox& operator+=(const FVector& P) {
    // The first point becomes both corners, giving a valid box of size zero.
    if (!bIsValid) { Min = Max = P; bIsValid = true; }
    else { Min = FVector::Min(Min, P); Max = FVector::Max(Max, P); }
    return *this;
  }
  FBox& operator+=(const FBox& O) {
    // An empty box adds nothing; merging its zero corners would stretch the result to the origin.
    if (!O.bIsValid) return *this;
    if (!bIsValid) { *this = O; return *this; }
    Min = FVector::Min(Min, O.Min); Max = FVector::Max(Max, O.Max);
    return *this;
  }
  FVector GetCenter() const { return (Min + Max) * 0.5; }
  // Half the size, so the box spans GetCenter() minus to plus this vector.
  FVector GetExtent() const { return (Max - Min) * 0.5; }
  FVector GetSize() const { return Max - Min; }
  bool IsInside(const FVector& P) const {
    // Points on a face are outside here, so a box that is flat along one axis contains nothing;
    // IsInsideOrOn counts the faces.
    return bIsValid && P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y && P.Z > Min.Z && P.Z < Max.Z;
  }
  bool IsInsideOrOn(const FVector& P) const {
    return bIsValid && P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y && P.Z >= Min.Z && P.Z <= Max.Z;
  }
  // Two boxes are apart as soon as one axis separates them. Touching faces count as meeting.
  bool Intersect(const FBox& O) const {
    return bIsValid && O.bIsValid && Min.X <= O.Max.X && Max.X >= O.Min.X && Min.Y <= O.Max.Y && Max.Y >= O.Min.Y &&
           Min.Z <= O.Max.Z && Max.Z >= O.Min.Z;
  }
  FBox ExpandBy(double W) const { return bIsValid ? FBox(Min - FVector(W, W, W), Max + FVector(W, W, W)) : *this; }
  // The world box of this box's eight corners moved by T.
  FBox TransformBy(const FTransform& T) const {
    if (!bIsValid) return *this;
    FBox Out;
    // Each bit of Corner picks Min or Max for one axis: 5 is binary 101 and takes Max.X, Min.Y,
    // Max.Z. The result is aligned to the axes again, so it may be larger than the turned box: a 1
    // by 1 square turned 45 degrees about z needs about 1.41 by 1.41.
    for (int Corner = 0; Corner < 8; ++Corner)
      Out += T.TransformPosition({(Corner & 1) ? Max.X : Min.X, (Corner & 2) ? Max.Y : Min.Y, (Corner & 4) ? Max.Z : Min.Z});
    return Out;
  }
};

struct FLinearColor {
  float R = 0, G = 0, B = 0, A = 1;
  constexpr bool operator==(const FLinearColor&) const = default;
  static constexpr FLinearColor White() { return {1, 1, 1, 1}; }
  static constexpr FLinearColor Black() { return {0, 0, 0, 1}; }
  static constexpr FLinearColor Transparent() { return {0, 0, 0, 0}; }
};

// An 8-bit colour in sRGB, stored in the BGRA order of the engine's pixels.
struct FColor {
  uint8_t B = 0, G = 0, R = 0, A = 255;
  constexpr FColor() = default;
  // The parameters run red, green, blue although the members are stored blue first: FColor(255, 0,
  // 0) lies in memory as 0, 0, 255, 255.
  constexpr FColor(uint8_t InR, uint8_t InG, uint8_t InB, uint8_t InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
  constexpr bool operator==(const FColor&) const = default;
};

namespace FMath {
template <class T> constexpr T Clamp(T V, T Lo, T Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }
// Alpha is not limited to 0 to 1: Lerp(0.0, 10.0, 1.5) gives 15. With an integer T the result is
// cut toward zero, so Lerp(0, 5, 0.5) gives 2.
template <class T> constexpr T Lerp(T A, T B, double Alpha) { return A + (B - A) * Alpha; }
// The tolerance is absolute; near 1e9 neighbouring doubles lie further apart than the default, so
// there it amounts to exact equality.
inline bool IsNearlyEqual(double A, double B, double Tolerance = 1e-8) { return std::abs(A - B) <= Tolerance; }
// Pixel sizes and similar round half up.
inline int32_t RoundHalfUp(double V) { return static_cast<int32_t>(std::floor(V + 0.5)); }
}  // namespace FMath
