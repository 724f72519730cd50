/*
 * Turns a world point into a pixel by running it through the view's camera matrices and dividing
 * by the clip-space w.
 */
#include "Render/SceneView.h"

#include "Render/RenderMath.h"

bool ProjectWorldToPixel(const FSceneView& View, int32_t Width, int32_t Height, const FVector& WorldPoint, FVector2D& OutPixel) {
  if (Width <= 0 || Height <= 0) return false;
  const FQuat Rotation = View.ViewRotation.Quaternion();
  const FMatrix44f ViewMatrix = FMatrix44f::LookAlong(Rotation.RotateVector({1, 0, 0}), Rotation.RotateVector({0, 1, 0}), Rotation.RotateVector({0, 0, 1}));
  const FMatrix44f Projection = FMatrix44f::Perspective(View.FieldOfViewDegrees, static_cast<double>(Width) / Height, std::max(View.NearClipPlane, 0.1f));
  const FMatrix44f Clip = Projection * ViewMatrix;
  // The matrix is built from directions alone, so the camera's location is taken off here.
  const FVector P = WorldPoint - View.ViewLocation;
  float Out[4];
  for (int Row = 0; Row < 4; ++Row) {
    Out[Row] = static_cast<float>(Clip.At(Row, 0) * P.X + Clip.At(Row, 1) * P.Y + Clip.At(Row, 2) * P.Z + Clip.At(Row, 3));
  }
  if (Out[3] <= 1e-6f) return false;
  OutPixel.X = (Out[0] / Out[3] * 0.5 + 0.5) * Width;
  // Clip y grows upwards but pixel rows count down: y/w of 0.5 at height 1080 gives row 270.
  OutPixel.Y = (1.0 - (Out[1] / Out[3] * 0.5 + 0.5)) * Height;
  return true;
}
