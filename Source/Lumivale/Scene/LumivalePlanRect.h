#pragma once
// Plan rectangles of a placed model's tagged parts: terrain (type 23) and slabs (type 18).
#include <cstdint>
#include <vector>

#include "Core/Math.h"

// The maker's type id of a tagged part ("korvix_type_id" in its node's extras).
enum class ELumivalePartType : int32_t {
  Slab = 18,
  Terrain = 23,
};

struct FTaggedPartBox {
  ELumivalePartType TypeId = ELumivalePartType::Terrain;
  FBox Box;  // world box, cm
};

struct FPlanRect {
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;  // cm
  bool bValid = false;
  float TopHeight = 0;  // cm
  bool operator==(const FPlanRect&) const = default;
};

// The valid boxes of the terrain entries, in order.
std::vector<FBox> TerrainBoxesOf(const std::vector<FTaggedPartBox>& Boxes);
// The union of the boxes' plan extents; the top height is the max z of the box with the largest
// plan area (the first of equals). No boxes: invalid, height 0.
FPlanRect PlanRectOfBoxes(const std::vector<FBox>& Boxes);
// As PlanRectOfBoxes over the valid slab boxes whose top lies within 1 cm of height 0.
FPlanRect SlabRectOfBoxes(const std::vector<FTaggedPartBox>& Boxes);
