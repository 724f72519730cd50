#pragma once
// The renderer's small matrix type: 4 x 4 floats, column-major as OpenGL takes them.
#include <array>
#include <cmath>

#include "Core/Math.h"

struct FMatrix44f {
  std::array<float, 16> M{};  // M[Column * 4 + Row]

  static FMatrix44f Identity() {
    FMatrix44f R;
    R.M[0] = R.M[5] = R.M[10] = R.M[15] = 1;
    return R;
  }
  float& At(int Row, int Column) { return M[Column * 4 + Row]; }
  float At(int Row, int Column) const { return M[Column * 4 + Row]; }

  FMatrix44f operator*(const FMatrix44f& B) const {
    FMatrix44f R;
    for (int Row = 0; Row < 4; ++Row)
      for (int Column = 0; Column < 4; ++Column) {
        float Sum = 0;
        for (int K = 0; K < 4; ++K) Sum += At(Row, K) * B.At(K, Column);
        R.At(Row, Column) = Sum;
      }
    return R;
  }

  // A transform (scale, rotation, translation) with the translation moved by -Origin, so that
  // everything is drawn relative to the camera and keeps float precision far from the origin.
  static FMatrix44f FromTransform(const FTransform& T, const FVector& Origin) {
    FMatrix44f R = Identity();
    const FVector X = T.Rotation.RotateVector({T.Scale3D.X, 0, 0});
    const FVector Y = T.Rotation.RotateVector({0, T.Scale3D.Y, 0});
    const FVector Z = T.Rotation.RotateVector({0, 0, T.Scale3D.Z});
    const FVector P = T.Translation - Origin;
    const FVector Columns[4] = {X, Y, Z, P};
    for (int C = 0; C < 4; ++C) {
      R.At(0, C) = static_cast<float>(Columns[C].X);
      R.At(1, C) = static_cast<float>(Columns[C].Y);
      R.At(2, C) = static_cast<float>(Columns[C].Z);
    }
    return R;
  }

  // Camera at the origin looking along Forward with Up, into OpenGL's eye space (x right, y up,
  // looking down -z). The engine's world is left-handed (y to the right of x with z up), so this
  // mapping mirrors; the renderer accounts for it where winding matters.
  static FMatrix44f LookAlong(const FVector& Forward, const FVector& Right, const FVector& Up) {
    FMatrix44f R = Identity();
    const FVector Rows[3] = {Right, Up, -Forward};
    for (int Row = 0; Row < 3; ++Row) {
      R.At(Row, 0) = static_cast<float>(Rows[Row].X);
      R.At(Row, 1) = static_cast<float>(Rows[Row].Y);
      R.At(Row, 2) = static_cast<float>(Rows[Row].Z);
    }
    return R;
  }

  // OpenGL's perspective with an infinite far plane.
  static FMatrix44f Perspective(double HorizontalFovDegrees, double Aspect, double Near) {
    FMatrix44f R;
    const double TanHalf = std::tan(DegreesToRadians(std::clamp(HorizontalFovDegrees, 1.0, 170.0)) * 0.5);
    R.At(0, 0) = static_cast<float>(1.0 / TanHalf);
    R.At(1, 1) = static_cast<float>(Aspect / TanHalf);
    R.At(2, 2) = -1.0f;
    R.At(2, 3) = static_cast<float>(-2.0 * Near);
    R.At(3, 2) = -1.0f;
    return R;
  }

  static FMatrix44f Orthographic(double HalfWidth, double HalfHeight, double Near, double Far) {
    FMatrix44f R = Identity();
    R.At(0, 0) = static_cast<float>(1.0 / HalfWidth);
    R.At(1, 1) = static_cast<float>(1.0 / HalfHeight);
    R.At(2, 2) = static_cast<float>(-2.0 / (Far - Near));
    R.At(2, 3) = static_cast<float>(-(Far + Near) / (Far - Near));
    return R;
  }

  static FMatrix44f Translation(const FVector& T) {
    FMatrix44f R = Identity();
    R.At(0, 3) = static_cast<float>(T.X);
    R.At(1, 3) = static_cast<float>(T.Y);
    R.At(2, 3) = static_cast<float>(T.Z);
    return R;
  }

  // The upper 3 x 3 inverse-transpose (for normals): the cofactor matrix over the determinant,
  // column-major 9 floats.
  std::array<float, 9> NormalMatrix() const {
    const float A = At(0, 0), B = At(0, 1), C = At(0, 2), D = At(1, 0), E = At(1, 1), F = At(1, 2), G = At(2, 0), H = At(2, 1), I = At(2, 2);
    const float Det = Determinant3();
    const float S = std::abs(Det) > 1e-20f ? 1.0f / Det : 0.0f;
    const float Cofactor[3][3] = {{E * I - F * H, -(D * I - F * G), D * H - E * G},
                                  {-(B * I - C * H), A * I - C * G, -(A * H - B * G)},
                                  {B * F - C * E, -(A * F - C * D), A * E - B * D}};
    std::array<float, 9> Out{};
    for (int Row = 0; Row < 3; ++Row)
      for (int Column = 0; Column < 3; ++Column) Out[Column * 3 + Row] = Cofactor[Row][Column] * S;
    return Out;
  }

  float Determinant3() const {
    return At(0, 0) * (At(1, 1) * At(2, 2) - At(1, 2) * At(2, 1)) - At(0, 1) * (At(1, 0) * At(2, 2) - At(1, 2) * At(2, 0)) +
           At(0, 2) * (At(1, 0) * At(2, 1) - At(1, 1) * At(2, 0));
  }
};
