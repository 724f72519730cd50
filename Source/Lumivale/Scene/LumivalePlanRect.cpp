/*
 * Reduces tagged part boxes to a single plan rectangle: one filter keeps valid boxes of one part
 * type, then a merge widens x and y over them while the height comes from one box, not from the
 * highest.
 */
#include "Scene/LumivalePlanRect.h"

#include <cmath>

std::vector<FBox> TerrainBoxesOf(const std::vector<FTaggedPartBox>& Boxes) {
  std::vector<FBox> Out;
  for (const FTaggedPartBox& B : Boxes)
    if (B.TypeId == ELumivalePartType::Terrain && B.Box.bIsValid) Out.push_back(B.Box);
  return Out;
}

FPlanRect PlanRectOfBoxes(const std::vector<FBox>& Boxes) {
  FPlanRect Rect;
  // Starts below zero so that even a box without area sets the top height, as 0 > -1.
  double LargestArea = -1;
  for (const FBox& B : Boxes) {
    if (!Rect.bValid) {
      Rect = {B.Min.X, B.Min.Y, B.Max.X, B.Max.Y, true, 0};
    } else {
      Rect.MinX = std::min(Rect.MinX, B.Min.X);
      Rect.MinY = std::min(Rect.MinY, B.Min.Y);
      Rect.MaxX = std::max(Rect.MaxX, B.Max.X);
      Rect.MaxY = std::max(Rect.MaxY, B.Max.Y);
    }
    const double Area = (B.Max.X - B.Min.X) * (B.Max.Y - B.Min.Y);
    if (Area > LargestArea) {
      LargestArea = Area;
      Rect.TopHeight = static_cast<float>(B.Max.Z);
    }
  }
  return Rect;
}

FPlanRect SlabRectOfBoxes(const std::vector<FTaggedPartBox>& Boxes) {
  std::vector<FBox> Slabs;
  for (const FTaggedPartBox& B : Boxes)
    if (B.TypeId == ELumivalePartType::Slab && B.Box.bIsValid && std::abs(B.Box.Max.Z) < 1.0) Slabs.push_back(B.Box);
  return PlanRectOfBoxes(Slabs);
}
