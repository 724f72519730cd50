#pragma once
// Exact closest points between the core segment of a capsule and one triangle, in double
// precision. The sweeps of the collision scene are built on these.
#include "Core/Math.h"

struct FTriangle {
  FVector A, B, C;
  // The unit face normal (A, B, C counter-clockwise seen from the front); zero when degenerate.
  FVector Normal() const { return (B - A).Cross(C - A).GetSafeNormal(1e-20); }
};

struct FSegmentTriangleClosest {
  double Distance = 0;
  FVector OnSegment;   // closest point on the segment
  FVector OnTriangle;  // closest point on the triangle
  double SegmentParameter = 0;  // 0 at the segment's start, 1 at its end
};

// The point of the triangle nearest to P (degenerate triangles give a point on their edges).
FVector ClosestPointOnTriangle(const FVector& P, const FTriangle& T);

// Closest points between segments P0-P1 and Q0-Q1; answers the squared distance.
double ClosestPointsOnSegments(const FVector& P0, const FVector& P1, const FVector& Q0, const FVector& Q1, double& S,
                               double& T, FVector& OnP, FVector& OnQ);

// Closest points between segment P0-P1 (may be a single point) and triangle T. A segment
// that pierces the triangle answers distance 0 at the piercing point.
FSegmentTriangleClosest ClosestSegmentTriangle(const FVector& P0, const FVector& P1, const FTriangle& T);
