#pragma once
// Draws a world's scene graph with OpenGL 3.3: static meshes with their materials (base colour
// in sRGB with mip maps, texture wrap modes and UV scales, normal maps, metal and roughness,
// occlusion, emission, alpha mask, two-sided, translucent and glass), the sun as a directional
// light in lux with a shadow map, the sky as ambient light, point and spot lights in candelas,
// a sky background that follows the sun's elevation, automatic exposure in EV100 within the
// view's range, and a tone map to 8-bit sRGB.
//
// Geometry: positions in centimetres, z up. A mesh's front side is the side its normals point
// to; triangles may wind either way, the renderer reads the winding from the normals.
//
// Uploads are cached by mesh data and texture and follow their revisions; entries whose mesh or
// texture is gone are dropped. A frame sends at most its upload budget of new geometry and
// pictures (the first piece always goes); a part waits, undrawn, until its mesh and all its
// material's textures are there. Needs the current render context; one thread (the render thread,
// here the game thread in the draw step).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Core/Math.h"
#include "Render/RenderQuality.h"
#include "Render/RenderTarget.h"
#include "Render/SceneView.h"

class UWorld;

class FSceneRenderer {
 public:
  FSceneRenderer();
  ~FSceneRenderer();
  FSceneRenderer(const FSceneRenderer&) = delete;
  FSceneRenderer& operator=(const FSceneRenderer&) = delete;

  // False when the shaders did not build on this driver; GetError says why.
  bool IsReady() const;
  const std::string& GetError() const;

  // Draws World as View sees it into Target (an ERenderTargetFormat::Color8 target of any size;
  // its aspect gives the vertical field of view). DeltaSeconds moves the eye adaptation in State.
  void Render(const UWorld& World, const FSceneView& View, FSceneViewState& State, FRenderTarget& Target, float DeltaSeconds);
  // A frame of Render that draws nothing: gathers what View sees of World in a picture of Size
  // and spends the frame's upload budget on it, as Render would, so a world hidden behind the
  // interface still reaches the GPU frame by frame. The clock moves; State's eye catches up on
  // the time at the next frame drawn.
  void GatherAndUpload(const UWorld& World, const FSceneView& View, FSceneViewState& State, FIntPoint Size, float DeltaSeconds);

  // Number of draw calls of the last frame (meshes and shadow casters), for benchmarks and tests.
  int32_t GetLastDrawCount() const;

  // The bytes of meshes and textures a frame may upload. About one large texture's mip chain:
  // uploading costs the game thread's frame time on a software rasteriser.
  static constexpr size_t DefaultUploadBudgetBytes = size_t(24) << 20;
  void SetUploadBudget(size_t BytesPerFrame);

  // The view, shown frame after frame, in whose frames a part never drawn before, in draw states
  // the driver has built no shaders for, waits once this renderer has drawn or gathered the view
  // before: its first draw is made with no area in each pass's state (a software driver builds
  // the shaders then, 30-300 ms on this thread for each state), within a small time budget a
  // frame, and the part shows from the next frame on, counted as waiting for upload meanwhile.
  // A frame then carries the building of about one part's shaders or the drawing, not both.
  // Every other view (captures, one-off pictures) draws every part whose mesh and textures are
  // there at once. None by default.
  void SetPrepareFirstDraws(const FSceneViewState* View);

  // Ahead of a model whose file of ModelFileBytes is on its way: on a software rasteriser, the
  // first frame of a large model grows this thread's heap by the driver's working memory, its
  // binned scenes and vertex buffers (~150 MiB for a million triangles, a little under 8 times a
  // file of bare geometry), a fresh page at a time: ~100 ms of faults in that one frame, and the
  // upload before it faults its buffers too. The room is made now, its pages faulted in on the
  // background pool; the heap keeps it, so only a larger model than any before adds to it.
  // Nothing on a GPU of its own. Game thread.
  void PrepareWorkingMemory(uint64_t ModelFileBytes);
  static constexpr size_t WorkingMemoryPerFileByte = 8;
  static constexpr size_t MaxWorkingMemoryBytes = size_t(160) << 20;

  // What the following frames spend: shadow map, samples, view distance, grading, textures.
  void SetQuality(const FRenderQuality& Quality);
  const FRenderQuality& GetQuality() const;
  // What the last frame spent, for tests.
  struct FFrameStats {
    int32_t ShadowMapSize = 0;      // 0: no shadow drawn
    int32_t Samples = 1;            // of the scene's pixels
    int32_t LeftOutByDistance = 0;  // components beyond their draw distance
    int32_t WaitingForUpload = 0;   // sections not drawn yet: their mesh or a texture waits for a later frame, or their first draw is prepared
    int32_t MeshesHeld = 0;         // on the GPU after the frame
    int32_t TexturesHeld = 0;
  };
  FFrameStats GetLastFrameStats() const;

 private:
  struct FImpl;
  std::unique_ptr<FImpl> Impl;
};
