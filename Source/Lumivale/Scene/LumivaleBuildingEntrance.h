#pragma once
// Where a neighbouring building goes and what of its entrance wall is rebuilt: whether the
// product fits through the entrance, the building's placement that puts the product in it, the
// wall pieces around an opening the product's size, and their box meshes. Positions of the
// pieces are in the building's frame (see LumivaleBuildingFacts.h), centimetres. Pure functions,
// any thread.
#include <cstdint>
#include <vector>

#include "Core/Math.h"
#include "Scene/LumivaleBuildingFacts.h"
#include "Scene/LumivaleSurroundingsCatalogue.h"
#include "Scene/ProceduralMeshComponent.h"

// The same building file: ids and versions equal ignoring case.
bool SameBuildingModel(const FSurroundingsBuilding& A, const FSurroundingsBuilding& B);
// The same model asked for the same product: also the file path (ignoring case), the sizes and
// the front flag.
bool SameBuildingRequest(const FSurroundingsBuilding& A, const FSurroundingsBuilding& B);
// A box moved when its validity differs or, both valid, a corner coordinate differs by more
// than 0.0001 cm.
bool ProductBoxMoved(const FBox& Before, const FBox& Now);

// Both sizes above 0, and each at most the entrance's plus 0.5 cm.
bool ProductFitsEntrance(const FBuildingFacts& Facts, const FSurroundingsBuilding& Request);
// The building's frame in the world: turned half round unless the product's front faces -x,
// centred on the product across the entrance, its floor at the product's bottom and its wall's
// outer face Setback before the product's front (or back).
FTransform ComputePlacement(const FBuildingFacts& Facts, const FSurroundingsBuilding& Request, const FBox& ProductBox);

// The left jamb, right jamb and lintel around the product's opening, in that order, each only
// when it is at least 0.1 cm across and high.
std::vector<FBox> EntrancePieces(const FBuildingFacts& Facts, const FSurroundingsBuilding& Request);

struct FBoxMesh {
  std::vector<FVector> Vertices;
  std::vector<uint32_t> Triangles;
  std::vector<FVector> Normals;
  std::vector<FVector2D> UV0;
  std::vector<FProcMeshTangent> Tangents;
};
// Six faces of four corners each, textured in building coordinates with repeats of Tile (at
// least 1 cm), wound to face outwards, with per-corner tangents from the texture directions.
FBoxMesh BuildBoxMesh(const FBox& Box, float Tile);
