#pragma once
// The renderer's distance-field lighting: the sparse distance fields of the meshes in view (and
// of those only throwing shadows) go into one 3D atlas of bricks, their indirection tables into
// one integer buffer, and each frame the objects' placement into a float buffer. The mesh shader
// marches the fields along the normal for ambient occlusion and towards the sky for soft sky
// shadowing, so a room's corner is darker than the middle of its wall. Needs the current render
// context; the renderer's thread only.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Core/Math.h"

class FGlProgram;
class UStaticMeshComponent;
struct FDistanceFieldVolumeData;

class FDistanceFieldLighting {
 public:
  // Bricks per atlas layer along x and y; the shader reads the same numbers.
  static constexpr int32_t AtlasBricksX = 16, AtlasBricksY = 16;
  static constexpr int32_t MaxObjects = 64;
  static constexpr int32_t TexelsPerObject = 8;

  FDistanceFieldLighting() = default;
  ~FDistanceFieldLighting();
  FDistanceFieldLighting(const FDistanceFieldLighting&) = delete;
  FDistanceFieldLighting& operator=(const FDistanceFieldLighting&) = delete;

  // The frame's objects: every component whose mesh has a field (the nearest MaxObjects to the
  // camera). New fields are uploaded; the atlas is rebuilt when the set of fields changes.
  void Gather(const std::vector<const UStaticMeshComponent*>& Components, const FVector& Origin);
  // Binds the atlas and buffers to three texture units from FirstUnit and sets the uniforms.
  void Bind(FGlProgram& Program, int FirstUnit);
  int32_t NumObjects() const { return ObjectCount; }

 private:
  struct FEntry {
    std::weak_ptr<const FDistanceFieldVolumeData> Field;
    uint32_t FirstCell = 0;   // into the indirection buffer
  };
  void RebuildAtlas();
  std::unordered_map<const FDistanceFieldVolumeData*, FEntry> Entries;
  GLuint Atlas = 0;
  GLuint IndirectionBuffer = 0, IndirectionTexture = 0;
  GLuint ObjectBuffer = 0, ObjectTexture = 0;
  int32_t AtlasLayers = 1;
  int32_t ObjectCount = 0;
  std::vector<float> Objects;
};
