/*
 * Finds the nearest points between a segment and a triangle by splitting the problem into smaller
 * ones. ClosestSegmentTriangle first tests whether the segment passes through the face; if not,
 * the nearest pair involves an end of the segment or an edge of the triangle, so it keeps the best
 * of those five candidates. ClosestPointOnTriangle in turn falls back on ClosestPointsOnSegments
 * for a triangle without area. The functions share no state.
 */
#include "Physics/SegmentTriangleDistance.h"

#include <algorithm>
#include <cmath>

FVector ClosestPointOnTriangle(const FVector& P, const FTriangle& T) {
  // Voronoi regions of the vertices, the edges and the face, in that order.
  const FVector AB = T.B - T.A, AC = T.C - T.A, AP = P - T.A;
  const double D1 = AB.Dot(AP), D2 = AC.Dot(AP);
  if (D1 <= 0 && D2 <= 0) return T.A;
  const FVector BP = P - T.B;
  const double D3 = AB.Dot(BP), D4 = AC.Dot(BP);
  if (D3 >= 0 && D4 <= D3) return T.B;
  // VC, VB and VA weigh C, B and A; one at or below zero puts P on or beyond the opposite edge.
  // With A (0,0,0), B (4,0,0), C (0,4,0) and P (1,-2,0), D1 is 4, D3 is -12 and VC is -128, so the
  // answer lies 4/16 along AB, at (1,0,0).
  const double VC = D1 * D4 - D3 * D2;
  if (VC <= 0 && D1 >= 0 && D3 <= 0) {
    const double Den = D1 - D3;
    return Den > 0 ? T.A + AB * (D1 / Den) : T.A;
  }
  const FVector CP = P - T.C;
  const double D5 = AB.Dot(CP), D6 = AC.Dot(CP);
  if (D6 >= 0 && D5 <= D6) return T.C;
  const double VB = D5 * D2 - D1 * D6;
  if (VB <= 0 && D2 >= 0 && D6 <= 0) {
    const double Den = D2 - D6;
    return Den > 0 ? T.A + AC * (D2 / Den) : T.A;
  }
  const double VA = D3 * D6 - D5 * D4;
  if (VA <= 0 && (D4 - D3) >= 0 && (D5 - D6) >= 0) {
    const double Den = (D4 - D3) + (D5 - D6);
    return Den > 0 ? T.B + (T.C - T.B) * ((D4 - D3) / Den) : T.B;
  }
  const double Sum = VA + VB + VC;
  if (!(Sum > 0)) {  // degenerate: the nearest of the three edges
    FVector Best = T.A;
    double BestSq = (P - T.A).SizeSquared();
    const FVector Ends[3][2] = {{T.A, T.B}, {T.B, T.C}, {T.C, T.A}};
    for (const auto& E : Ends) {
      double S = 0, U = 0;
      FVector OnE, OnP;
      // P given as both ends makes the second segment a point.
      const double Sq = ClosestPointsOnSegments(E[0], E[1], P, P, S, U, OnE, OnP);
      if (Sq < BestSq) { BestSq = Sq; Best = OnE; }
    }
    return Best;
  }
  const double V = VB / Sum, W = VC / Sum;
  return T.A + AB * V + AC * W;
}

double ClosestPointsOnSegments(const FVector& P0, const FVector& P1, const FVector& Q0, const FVector& Q1, double& S,
                               double& T, FVector& OnP, FVector& OnQ) {
  // Compared with squared lengths, so a segment up to 1e-9 long counts as a point and is not
  // divided by.
  constexpr double Tiny = 1e-18;
  const FVector D1 = P1 - P0, D2 = Q1 - Q0, R = P0 - Q0;
  const double A = D1.SizeSquared(), E = D2.SizeSquared(), F = D2.Dot(R);
  if (A <= Tiny && E <= Tiny) {
    S = T = 0;
  } else if (A <= Tiny) {
    S = 0;
    T = std::clamp(F / E, 0.0, 1.0);
  } else {
    const double C = D1.Dot(R);
    if (E <= Tiny) {
      T = 0;
      S = std::clamp(-C / A, 0.0, 1.0);
    } else {
      const double B = D1.Dot(D2), Denom = A * E - B * B;
      // Parallel segments have no single nearest pair, so S starts at 0 and T follows from it.
      S = Denom > Tiny * A * E ? std::clamp((B * F - C * E) / Denom, 0.0, 1.0) : 0.0;
      T = (B * S + F) / E;
      if (T < 0) {
        T = 0;
        // T was moved to an end, so S must be solved again for that end. For (0,0,0)-(10,0,0) and
        // (5,1,0)-(6,2,0), S is first 0.4 and T is -1; with T set to 0, S becomes 0.5.
        S = std::clamp(-C / A, 0.0, 1.0);
      } else if (T > 1) {
        T = 1;
        S = std::clamp((B - C) / A, 0.0, 1.0);
      }
    }
  }
  OnP = P0 + D1 * S;
  OnQ = Q0 + D2 * T;
  return (OnP - OnQ).SizeSquared();
}

namespace {

// Where the segment crosses the triangle's plane inside the triangle, when it does.
bool SegmentPiercesTriangle(const FVector& P0, const FVector& P1, const FTriangle& T, double& Param) {
  const FVector N = (T.B - T.A).Cross(T.C - T.A);
  const double D0 = N.Dot(P0 - T.A), D1 = N.Dot(P1 - T.A);
  // Equal offsets mean a parallel segment or a triangle without area; leaving here also keeps the
  // division below from being by zero.
  if ((D0 > 0 && D1 > 0) || (D0 < 0 && D1 < 0) || D0 == D1) return false;
  Param = D0 / (D0 - D1);
  const FVector X = P0 + (P1 - P0) * Param;
  const FVector E0 = (T.B - T.A).Cross(X - T.A), E1 = (T.C - T.B).Cross(X - T.B), E2 = (T.A - T.C).Cross(X - T.C);
  return E0.Dot(N) >= 0 && E1.Dot(N) >= 0 && E2.Dot(N) >= 0;
}

}  // namespace

FSegmentTriangleClosest ClosestSegmentTriangle(const FVector& P0, const FVector& P1, const FTriangle& T) {
  FSegmentTriangleClosest Best;
  double Param = 0;
  if (SegmentPiercesTriangle(P0, P1, T, Param)) {
    Best.SegmentParameter = Param;
    Best.OnSegment = Best.OnTriangle = P0 + (P1 - P0) * Param;
    Best.Distance = 0;
    return Best;
  }
  double BestSq = INFINITY;
  auto Offer = [&](const FVector& OnSeg, const FVector& OnTri, double SegParam) {
    const double Sq = (OnSeg - OnTri).SizeSquared();
    if (Sq < BestSq) {
      BestSq = Sq;
      Best.OnSegment = OnSeg;
      Best.OnTriangle = OnTri;
      Best.SegmentParameter = SegParam;
    }
  };
  Offer(P0, ClosestPointOnTriangle(P0, T), 0);
  Offer(P1, ClosestPointOnTriangle(P1, T), 1);
  const FVector Edges[3][2] = {{T.A, T.B}, {T.B, T.C}, {T.C, T.A}};
  for (const auto& E : Edges) {
    double S = 0, U = 0;
    FVector OnSeg, OnEdge;
    ClosestPointsOnSegments(P0, P1, E[0], E[1], S, U, OnSeg, OnEdge);
    Offer(OnSeg, OnEdge, S);
  }
  Best.Distance = std::sqrt(BestSq);
  return Best;
}
