#include "Render/SceneRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "Core/PlatformMemory.h"
#include "Loop/ThreadPool.h"
#include "Render/DepthOfField.h"
#include "Render/DistanceFieldLighting.h"
#include "Render/GlProgram.h"
#include "Render/RenderMath.h"
#include "Render/SceneShaders.h"
#include "Scene/ExponentialHeightFogComponent.h"
#include "Scene/InstancedStaticMeshComponent.h"
#include "Scene/LightComponent.h"
#include "Scene/SkyAtmosphereComponent.h"
#include "Scene/SkyLightComponent.h"
#include "Scene/VolumetricCloudComponent.h"
#include "Scene/PostProcessComponent.h"
#include "Scene/Material.h"
#include "Scene/StaticMeshComponent.h"
#include "World/World.h"

namespace {

// The sun's shadow map: finer for large pictures (the 4K picture), coarser for the window and
// small views so a processor-only driver keeps its frame rate.
constexpr int32_t LargeShadowFromWidth = 2000;
constexpr int32_t MeterWidth = 64, MeterHeight = 36;
constexpr int32_t MaxLocalLights = 16;
// Shadows cover the casters within this distance of the camera, so one far-off object does not
// spread the shadow map over a whole plot.
constexpr double BaseShadowReachCm = 6000.0;
constexpr int32_t MaxShadowMapSize = 4096;
// A frame's measurement not collected after this many frames is given up.
constexpr int32_t MeasurementPatienceFrames = 8;
// The sun of a clear noon and the sky it lights, the scale of the sky model below.
constexpr double ReferenceSunLux = 127500.0;

double Luminance(const FVector& C) { return 0.2126 * C.X + 0.7152 * C.Y + 0.0722 * C.Z; }
FVector Normalised(const FVector& Colour) {
  const double L = Luminance(Colour);
  return L > 0 ? Colour / L : Colour;
}
double SmoothStep(double Edge0, double Edge1, double X) {
  const double T = std::clamp((X - Edge0) / (Edge1 - Edge0), 0.0, 1.0);
  return T * T * (3 - 2 * T);
}
FVector Mix(const FVector& A, const FVector& B, double T) { return A + (B - A) * T; }

// The sky's look for a sun direction and illuminance: radiances in cd/m2, irradiances in lux.
struct FSkyModel {
  FVector Zenith, Horizon, Ground, SunDisc, IrradianceUp, IrradianceDown, Reflection;
  double Glow = 0;

  static FSkyModel For(const FVector& SunDirection, double SunLux, bool bHasSun, float Intensity,
                       const std::optional<FVector>& GroundAlbedoColour = std::nullopt) {
    FSkyModel Sky;
    const double SinElevation = bHasSun ? SunDirection.Z : -1.0;
    const double Day = SmoothStep(-0.15, 0.25, SinElevation);
    const double Strength = bHasSun ? std::max(SunLux / ReferenceSunLux, 0.0) : 0.0;
    const double ZenithLuminance = 6000.0 * Day * Strength + 2.0;
    const double HorizonLuminance = 9000.0 * Day * Strength + 3.0;
    const FVector Blue = Normalised({0.20, 0.38, 1.0});
    const FVector Pale = Normalised({0.70, 0.80, 1.0});
    const FVector Sunset = Normalised({1.0, 0.55, 0.30});
    Sky.Zenith = Blue * (ZenithLuminance * Intensity);
    Sky.Horizon = Mix(Sunset, Pale, SmoothStep(0.0, 0.4, SinElevation)) * (HorizonLuminance * Intensity);
    Sky.IrradianceUp = (Sky.Zenith * 0.7 + Sky.Horizon * 0.3) * PiValue;
    const double SunOnGround = SunLux * std::max(SinElevation, 0.0) * (bHasSun ? 1.0 : 0.0);
    // The ground's colour: the atmosphere's ground albedo when there is one.
    const FVector GroundColour = GroundAlbedoColour ? *GroundAlbedoColour : Normalised({0.45, 0.40, 0.35}) * 0.2;
    Sky.IrradianceDown = GroundColour * (SunOnGround + Luminance(Sky.IrradianceUp));
    Sky.Ground = Sky.IrradianceDown / PiValue;
    Sky.Reflection = (Sky.Zenith + Sky.Horizon) * 0.5;
    // The sun's disc spans about 6.8e-5 sr; held far below the true value so half floats cope.
    Sky.SunDisc = FVector(1, 0.95, 0.85) * (bHasSun ? std::min(SunLux / 6.8e-5, 4.0e6 * Strength) * Day : 0.0);
    Sky.Glow = 2.0 * Day;
    return Sky;
  }
};

// The chromaticity (x, y) of a black body at Kelvin (Kang et al.'s fit of the Planckian locus,
// 1667 K to 25000 K).
FVector2D PlanckianChromaticity(double Kelvin) {
  const double T = std::clamp(Kelvin, 1667.0, 25000.0);
  const double T2 = T * T, T3 = T2 * T;
  const double X = T <= 4000 ? -0.2661239e9 / T3 - 0.2343589e6 / T2 + 0.8776956e3 / T + 0.179910
                             : -3.0258469e9 / T3 + 2.1070379e6 / T2 + 0.2226347e3 / T + 0.240390;
  const double X2 = X * X, X3 = X2 * X;
  const double Y = T <= 2222   ? -1.1063814 * X3 - 1.34811020 * X2 + 2.18555832 * X - 0.20219683
                   : T <= 4000 ? -0.9549476 * X3 - 1.37418593 * X2 + 2.09137015 * X - 0.16748867
                               : 3.0817580 * X3 - 5.87338670 * X2 + 3.75112997 * X - 0.37001483;
  return {X, Y};
}

using FMatrix3 = std::array<double, 9>;  // row-major
FMatrix3 Multiply(const FMatrix3& A, const FMatrix3& B) {
  FMatrix3 Out{};
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C)
      for (int K = 0; K < 3; ++K) Out[R * 3 + C] += A[R * 3 + K] * B[K * 3 + C];
  return Out;
}
FVector Apply(const FMatrix3& M, const FVector& V) {
  return {M[0] * V.X + M[1] * V.Y + M[2] * V.Z, M[3] * V.X + M[4] * V.Y + M[5] * V.Z, M[6] * V.X + M[7] * V.Y + M[8] * V.Z};
}

// Linear sRGB to linear sRGB so that light of WhiteTemp shows as the light of 6500 K does: a
// Bradford adaptation between the two black bodies. 6500 K gives the identity.
FMatrix3 WhiteBalanceMatrix(float WhiteTemp) {
  static constexpr FMatrix3 RgbToXyz{0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
  static constexpr FMatrix3 XyzToRgb{3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570};
  static constexpr FMatrix3 Bradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
  static constexpr FMatrix3 BradfordInverse{0.9869929, -0.1470543, 0.1599627, 0.4323053, 0.5183603, 0.0492912,
                                            -0.0085287, 0.0400428, 0.9684867};
  if (!std::isfinite(WhiteTemp) || std::abs(WhiteTemp - 6500.0f) < 1e-3f) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  auto ConeResponse = [](double Kelvin) {
    const FVector2D C = PlanckianChromaticity(Kelvin);
    return Apply(Bradford, {C.X / C.Y, 1.0, (1.0 - C.X - C.Y) / C.Y});
  };
  const FVector From = ConeResponse(WhiteTemp), To = ConeResponse(6500.0);
  const FMatrix3 Scale{To.X / From.X, 0, 0, 0, To.Y / From.Y, 0, 0, 0, To.Z / From.Z};
  return Multiply(XyzToRgb, Multiply(BradfordInverse, Multiply(Scale, Multiply(Bradford, RgbToXyz))));
}

// A material's textures, in the order of the texture units the mesh shader reads them from.
namespace P = MaterialParameterNames;
const char* const MaterialTextures[] = {P::BaseColorTexture, P::NormalTexture, P::MetallicRoughnessTexture, P::OcclusionTexture,
                                        P::EmissiveTexture};

// What a software driver builds a shader for in a texture bound to it: the format, whether the
// sides are powers of two, one level or a chain, the wrapping. 0 is the white texture.
uint32_t TextureKind(bool bSrgb, int32_t Width, int32_t Height, int32_t Levels, ETextureAddress X, ETextureAddress Y) {
  auto PowerOfTwo = [](int32_t V) { return V > 0 && (V & (V - 1)) == 0; };
  return 1u | uint32_t(bSrgb) << 1 | uint32_t(PowerOfTwo(Width)) << 2 | uint32_t(PowerOfTwo(Height)) << 3 | uint32_t(Levels <= 1) << 4 |
         uint32_t(X) << 5 | uint32_t(Y) << 7;
}

struct FGpuMesh {
  std::weak_ptr<const FStaticMeshData> Source;
  GLuint VertexArray = 0;
  GLuint Buffers[5] = {0, 0, 0, 0, 0};
  GLenum IndexType = GL_UNSIGNED_SHORT;
  bool bHasNormals = false, bHasTangents = false;
  bool bNormalsFollowCross = true;
  int64_t LastFrame = 0;
  // The materials this mesh may draw with at once: each was drawn, or its first draw prepared.
  std::vector<const UMaterialInterface*> DrawnWith;

  ~FGpuMesh() {
    if (VertexArray) glDeleteVertexArrays(1, &VertexArray);
    glDeleteBuffers(5, Buffers);
  }
};

struct FGpuTexture {
  std::weak_ptr<UObject> Source;
  uint64_t Revision = 0;
  int32_t MipBias = 0;     // the quality it was uploaded at
  float Anisotropy = 1;
  GLuint Texture = 0;
  bool bImmutable = false;  // made with immutable storage
  uint32_t Kind = 0;        // what a driver builds its shaders for, see TextureKind
  int64_t LastFrame = 0;
  ~FGpuTexture() {
    if (Texture) glDeleteTextures(1, &Texture);
  }
};

// Which side the normals are on, read from the triangles: a mesh built with the other winding
// than the renderer expects still faces the right way.
bool NormalsFollowCross(const FStaticMeshData& Data) {
  if (Data.Normals.size() != Data.Positions.size()) return true;
  double Agreement = 0;
  const size_t Triangles = std::min<size_t>(Data.NumTriangles(), 20000);
  for (size_t T = 0; T < Triangles; ++T) {
    const uint32_t I0 = Data.Indices.Get(T * 3), I1 = Data.Indices.Get(T * 3 + 1), I2 = Data.Indices.Get(T * 3 + 2);
    if (I0 >= Data.Positions.size() || I1 >= Data.Positions.size() || I2 >= Data.Positions.size()) continue;
    const FVector A = Data.Positions[I0].ToVector(), B = Data.Positions[I1].ToVector(), C = Data.Positions[I2].ToVector();
    const FVector Cross = (B - A).Cross(C - A);
    const FVector Normal = Data.Normals[I0].ToVector() + Data.Normals[I1].ToVector() + Data.Normals[I2].ToVector();
    Agreement += Cross.Dot(Normal) > 0 ? 1 : -1;
  }
  return Agreement >= 0;
}

struct FDrawItem {
  const UStaticMeshComponent* Component = nullptr;
  const FStaticMeshData* Data = nullptr;
  const FStaticMeshSection* Section = nullptr;
  const UMaterialInterface* Material = nullptr;
  FMatrix44f LocalToWorld;
  double Distance = 0;
  FVector Centre;       // of the world bounds, camera-relative; Radius < 0 when unbounded
  double Radius = -1;
  bool bInView = true;  // off-screen items are still drawn into the shadow map
  // Instanced: the instances' camera-relative matrices (16 floats each), LocalToWorld the identity.
  const std::vector<float>* Instances = nullptr;
  float Wind = 0;          // world-position offset strength; 0: none
  float WindDistance = 0;  // cm from the camera beyond which instances stand still; 0: everywhere
};

// Whether a sphere (camera-relative centre) may show in a view looking along Forward with the
// given half-angle tangents; conservative, so an item is never wrongly left out.
bool SphereMayBeInView(const FVector& Centre, double Radius, const FVector& Forward, const FVector& Right, const FVector& Up,
                       double TanHalfX, double TanHalfY) {
  if (Radius < 0) return true;
  const double Depth = Centre.Dot(Forward);
  if (Depth < -Radius) return false;
  const double Across[2] = {Centre.Dot(Right), Centre.Dot(Up)};
  const double Tangents[2] = {TanHalfX, TanHalfY};
  for (int Axis = 0; Axis < 2; ++Axis) {
    // The side planes through the eye, with unit normals (cos, -sin) in (across, depth).
    const double Length = std::sqrt(1 + Tangents[Axis] * Tangents[Axis]);
    if ((std::abs(Across[Axis]) - Depth * Tangents[Axis]) / Length > Radius) return false;
  }
  return true;
}

struct FLocalLight {
  FVector Position;
  float Reach = 0;
  FVector Intensity;
  FVector Direction;
  float CosOuter = -2, ConeScale = 0;
};

}  // namespace

struct FSceneRenderer::FImpl {
  static constexpr GLuint InstanceAttribute = 4;  // a mat4 over locations 4 to 7
  GLuint InstanceBuffer = 0;
  double Seconds = 0;  // the frames' time, for the wind
  FGlProgram MeshProgram, ShadowProgram, SkyProgram, MeterProgram, ToneMapProgram;
  // Ambient occlusion and sky shadowing from the meshes' distance fields.
  FDistanceFieldLighting DistanceFields;
  // The soft background: the scene blurred by its depth before tone mapping.
  FDepthOfFieldPass DepthOfField;
  bool bReady = false;
  std::string Error;
  GLuint ScreenVertexArray = 0;
  GLuint WhiteTexture = 0;
  GLuint NoAreaIndices = 0;  // one triangle on vertex 0, in 16 or 32 bits: a draw without area
  // Zero texture coordinates for the meshes that have none, as long as the longest of them. A
  // software driver builds a part's shaders for its vertex layout: read from an array like every
  // other mesh's coordinates, a mesh without them draws in the states those meshes built (a
  // value set for the attribute instead would be a layout, and 100-200 ms of shaders, of its own).
  GLuint NoCoordinates = 0;
  size_t NoCoordinatesVertices = 0;
  // The draw states whose shaders the driver has built (see DrawStateKeys), and the warming
  // time a frame may spend on new ones.
  std::unordered_set<uint64_t> BuiltDrawStates;
  const FSceneViewState* PreparedView = nullptr;  // see SetPrepareFirstDraws
  static constexpr double WarmingBudgetSeconds = 0.004;
  GLuint ShadowTexture = 0, ShadowFramebuffer = 0;
  // Bound in the shadow map's place until a shadow is drawn. A software driver builds each
  // shader for the kinds of texture bound to it: with nothing bound there, the first shadow
  // would build every material's shader again in the frame the model first shows.
  GLuint NoShadowTexture = 0;
  int32_t ShadowMapSize = 0;
  GLuint MeterTexture = 0, MeterFramebuffer = 0;
  std::unique_ptr<FRenderTarget> SceneColor;
  // The scene drawn with several samples a pixel, resolved into SceneColor (only with them).
  std::unique_ptr<FRenderTarget> SceneColorSamples;
  FRenderQuality Quality;
  FSceneRenderer::FFrameStats Stats;
  std::unordered_map<const FStaticMeshData*, std::unique_ptr<FGpuMesh>> Meshes;
  std::unordered_map<const UTexture2D*, std::unique_ptr<FGpuTexture>> Textures;
  // The bytes a frame may send to the GPU for the world's meshes and textures, and what is left
  // of them in this frame's upload pass (outside it, uploads are not held back).
  size_t UploadBudgetBytes = FSceneRenderer::DefaultUploadBudgetBytes;
  struct FUploadPassState {
    bool bActive = false;
    size_t BytesLeft = 0;
    bool bSentAny = false;
    bool bDeferred = false;  // something asked for was held back for a later frame
  } Upload;
  // Whether Bytes may go now; the first piece of a frame always may, so a piece larger than the
  // whole budget still arrives.
  bool TakeUpload(size_t Bytes) {
    if (!Upload.bActive) return true;
    if (Upload.bSentAny && Bytes > Upload.BytesLeft) {
      Upload.bDeferred = true;
      return false;
    }
    Upload.bSentAny = true;
    Upload.BytesLeft -= std::min(Bytes, Upload.BytesLeft);
    return true;
  }
  struct FMeasurement {
    GLuint Buffer = 0;
    GLsync Fence = nullptr;
    int64_t Frame = 0;
  };
  std::map<uint64_t, FMeasurement> Measurements;
  uint64_t NextStateId = 1;
  int64_t Frame = 0;
  int32_t DrawCount = 0;
  float MaxAnisotropy = 1;
  // Immutable storage: a texture's whole chain in one allocation made once, where specifying it
  // level by level lets a driver keep the levels apart and copy them into a chain later (a
  // processor-only driver then holds a picture two or three times over while it uploads).
  bool bHasTextureStorage = false;
  // A processor-only driver: its drawing memory lives in this process (PrepareWorkingMemory).
  bool bSoftware = false;
  size_t WorkingMemoryMade = 0;
  std::shared_ptr<UMaterial> DefaultMaterial = GetBaseMaterial(EBaseMaterialKind::Opaque);

  FImpl() {
    std::string Log;
    bReady = MeshProgram.Build(SceneShaders::MeshVertex, SceneShaders::MeshFragment, "", Log) &&
             ShadowProgram.Build(SceneShaders::ShadowVertex, SceneShaders::ShadowFragment, "", Log) &&
             SkyProgram.Build(SceneShaders::ScreenVertex, SceneShaders::SkyFragment, "", Log) &&
             MeterProgram.Build(SceneShaders::ScreenVertex, SceneShaders::MeterFragment, "", Log) &&
             ToneMapProgram.Build(SceneShaders::ScreenVertex, SceneShaders::ToneMapFragment, "", Log);
    Error = Log;
    glGenVertexArrays(1, &ScreenVertexArray);
    const uint8_t White[4] = {255, 255, 255, 255};
    const uint32_t NoArea[3] = {0, 0, 0};
    glGenBuffers(1, &NoAreaIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, NoAreaIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(NoArea), NoArea, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glGenTextures(1, &WhiteTexture);
    glBindTexture(GL_TEXTURE_2D, WhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, White);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    NoShadowTexture = MakeShadowTexture(1);

    glGenTextures(1, &MeterTexture);
    glBindTexture(GL_TEXTURE_2D, MeterTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, MeterWidth, MeterHeight, 0, GL_RG, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenerateMipmap(GL_TEXTURE_2D);
    glGenFramebuffers(1, &MeterFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, MeterFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, MeterTexture, 0);
    bReady = bReady && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A processor-only driver filters anisotropically one sample at a time, many times slower
    // than its plain filtering: a textured ground alone takes seconds a frame. Plain there.
    const GLubyte* Renderer = glGetString(GL_RENDERER);
    const std::string RendererName = Renderer ? reinterpret_cast<const char*>(Renderer) : "";
    bSoftware = RendererName.find("llvmpipe") != std::string::npos || RendererName.find("softpipe") != std::string::npos;
    if (!bSoftware && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
      glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &MaxAnisotropy);
    }
    bHasTextureStorage = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
  }

  ~FImpl() {
    for (auto& [Id, Measurement] : Measurements) DropMeasurement(Measurement);
    Meshes.clear();
    Textures.clear();
    SceneColor.reset();
    glDeleteVertexArrays(1, &ScreenVertexArray);
    glDeleteTextures(1, &WhiteTexture);
    glDeleteBuffers(1, &NoAreaIndices);
    glDeleteBuffers(1, &NoCoordinates);
    glDeleteTextures(1, &ShadowTexture);
    glDeleteTextures(1, &NoShadowTexture);
    glDeleteFramebuffers(1, &ShadowFramebuffer);
    glDeleteTextures(1, &MeterTexture);
    glDeleteFramebuffers(1, &MeterFramebuffer);
    glDeleteBuffers(1, &InstanceBuffer);
  }

  // A depth texture for the shadow map's lookups, Size x Size texels.
  static GLuint MakeShadowTexture(int32_t Size) {
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Size, Size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return Texture;
  }

  // The shadow map's size for a picture Width pixels wide.
  int32_t ShadowMapSizeFor(int32_t Width) const {
    return Width >= LargeShadowFromWidth ? std::min(Quality.ShadowMapSize * 2, MaxShadowMapSize) : Quality.ShadowMapSize;
  }

  // The shadow map of the given size, made (or remade) when the size changes.
  void UseShadowMapSize(int32_t Size) {
    if (Size == ShadowMapSize && ShadowTexture) return;
    if (ShadowTexture) glDeleteTextures(1, &ShadowTexture);
    if (!ShadowFramebuffer) glGenFramebuffers(1, &ShadowFramebuffer);
    ShadowMapSize = Size;
    ShadowTexture = MakeShadowTexture(Size);
    glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, ShadowTexture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  static void DropMeasurement(FMeasurement& Measurement) {
    if (Measurement.Fence) glDeleteSync(Measurement.Fence);
    if (Measurement.Buffer) glDeleteBuffers(1, &Measurement.Buffer);
    Measurement = FMeasurement();
  }

  FGpuMesh* MeshFor(const std::shared_ptr<const FStaticMeshData>& Data) {
    if (!Data || Data->Positions.empty() || Data->Indices.Num() < 3) return nullptr;  // nothing to draw
    auto& Slot = Meshes[Data.get()];
    if (Slot && Slot->Source.lock() == Data) {
      Slot->LastFrame = Frame;
      return Slot.get();
    }
    const size_t VertexBytes = sizeof(FVector3f) * 2 + sizeof(FVector4f) + sizeof(FVector2f);
    if (!TakeUpload(Data->Positions.size() * VertexBytes + Data->Indices.Num() * (Data->Indices.Is32Bit() ? 4 : 2))) return nullptr;
    auto Mesh = std::make_unique<FGpuMesh>();
    Mesh->Source = Data;
    Mesh->LastFrame = Frame;
    glGenVertexArrays(1, &Mesh->VertexArray);
    glBindVertexArray(Mesh->VertexArray);
    glGenBuffers(5, Mesh->Buffers);
    const size_t Count = Data->Positions.size();
    auto Upload = [&](int Attribute, GLuint Buffer, const void* Bytes, size_t Size, int Components) {
      glBindBuffer(GL_ARRAY_BUFFER, Buffer);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Size), Bytes, GL_STATIC_DRAW);
      glEnableVertexAttribArray(Attribute);
      glVertexAttribPointer(Attribute, Components, GL_FLOAT, GL_FALSE, 0, nullptr);
    };
    Upload(0, Mesh->Buffers[0], Data->Positions.data(), Count * sizeof(FVector3f), 3);
    Mesh->bHasNormals = Data->Normals.size() == Count;
    if (Mesh->bHasNormals) Upload(1, Mesh->Buffers[1], Data->Normals.data(), Count * sizeof(FVector3f), 3);
    else glVertexAttrib3f(1, 0, 0, 1);
    Mesh->bHasTangents = Data->Tangents.size() == Count;
    if (Mesh->bHasTangents) Upload(2, Mesh->Buffers[2], Data->Tangents.data(), Count * sizeof(FVector4f), 4);
    else glVertexAttrib4f(2, 1, 0, 0, 1);
    if (!Data->UVChannels.empty() && Data->UVChannels[0].size() == Count) {
      Upload(3, Mesh->Buffers[3], Data->UVChannels[0].data(), Count * sizeof(FVector2f), 2);
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, NoCoordinatesFor(Count));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Mesh->Buffers[4]);
    if (Data->Indices.Is32Bit()) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Data->Indices.Data32().size() * 4), Data->Indices.Data32().data(), GL_STATIC_DRAW);
      Mesh->IndexType = GL_UNSIGNED_INT;
    } else {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Data->Indices.Data16().size() * 2), Data->Indices.Data16().data(), GL_STATIC_DRAW);
      Mesh->IndexType = GL_UNSIGNED_SHORT;
    }
    glBindVertexArray(0);
    Mesh->bNormalsFollowCross = NormalsFollowCross(*Data);
    Slot = std::move(Mesh);
    return Slot.get();
  }

  // The zero coordinates, grown to at least Count vertices. The vertex arrays of the meshes drawn
  // so far keep the shorter buffer they read until they go (a deleted buffer lives on in them).
  GLuint NoCoordinatesFor(size_t Count) {
    if (!NoCoordinates || NoCoordinatesVertices < Count) {
      glDeleteBuffers(1, &NoCoordinates);
      NoCoordinatesVertices = std::max(Count, 2 * NoCoordinatesVertices);
      const std::vector<FVector2f> Zeros(NoCoordinatesVertices);
      glGenBuffers(1, &NoCoordinates);
      glBindBuffer(GL_ARRAY_BUFFER, NoCoordinates);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Zeros.size() * sizeof(FVector2f)), Zeros.data(), GL_STATIC_DRAW);
    }
    return NoCoordinates;
  }

  GLuint TextureFor(const std::shared_ptr<UTexture2D>& Texture) {
    if (!Texture || Texture->Mips.empty()) return 0;
    auto& Slot = Textures[Texture.get()];
    const float Anisotropy = std::min(MaxAnisotropy, Quality.MaxAnisotropy);
    const bool bSameSource = Slot && Slot->Texture && !Slot->Source.expired() && Slot->Source.lock().get() == Texture.get();
    if (bSameSource && Slot->Revision == Texture->GetRevision() && Slot->MipBias == Quality.TextureMipBias) {
      if (Slot->Anisotropy != Anisotropy) {
        glBindTexture(GL_TEXTURE_2D, Slot->Texture);
        if (MaxAnisotropy > 1) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, Anisotropy);
        Slot->Anisotropy = Anisotropy;
      }
      Slot->LastFrame = Frame;
      return Slot->Texture;
    }
    if (!Texture->HasValidMips()) {
      // Pixels let go after an earlier upload are being made again on the pool: meanwhile the
      // texture as uploaded before still shows, and a part that has none waits for them.
      (void)Texture->RequestPixels();
      if (bSameSource) {
        Slot->LastFrame = Frame;
        return Slot->Texture;
      }
      if (Upload.bActive) Upload.bDeferred = true;
      return 0;
    }
    // The texture detail setting leaves out the finest levels, never the last one.
    const size_t FirstMip = std::min<size_t>(static_cast<size_t>(Quality.TextureMipBias), Texture->Mips.size() - 1);
    size_t Bytes = 0;
    for (size_t Index = FirstMip; Index < Texture->Mips.size(); ++Index) Bytes += Texture->Mips[Index].Pixels.size();
    if (!TakeUpload(Bytes)) return 0;
    GLint MaxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxSize);
    std::vector<const FTexture2DMipMap*> Levels;
    for (size_t Index = FirstMip; Index < Texture->Mips.size(); ++Index) {
      const FTexture2DMipMap& Mip = Texture->Mips[Index];
      if (Mip.SizeX > MaxSize || Mip.SizeY > MaxSize) continue;  // too large for this driver: start lower
      Levels.push_back(&Mip);
    }
    if (Levels.empty()) return 0;
    // One level: the driver makes the rest. Several: they must halve as the driver's chain does
    // for immutable storage to take them; any other chain goes level by level.
    const GLsizei FirstX = Levels[0]->SizeX, FirstY = Levels[0]->SizeY;
    GLsizei Count = static_cast<GLsizei>(Levels.size());
    bool bStorage = bHasTextureStorage;
    for (GLsizei I = 0; I < Count && bStorage; ++I) bStorage = Levels[I]->SizeX == std::max(FirstX >> I, 1) && Levels[I]->SizeY == std::max(FirstY >> I, 1);
    if (Count == 1)
      while (std::max(FirstX, FirstY) >> Count) ++Count;
    if (!Slot) Slot = std::make_unique<FGpuTexture>();
    // Immutable storage cannot be specified anew: an upload of new levels takes a new name.
    if (Slot->Texture && (bStorage || Slot->bImmutable)) {
      glDeleteTextures(1, &Slot->Texture);
      Slot->Texture = 0;
    }
    if (!Slot->Texture) glGenTextures(1, &Slot->Texture);
    Slot->Source = Texture->weak_from_this();
    Slot->Revision = Texture->GetRevision();
    Slot->MipBias = Quality.TextureMipBias;
    Slot->Anisotropy = Anisotropy;
    Slot->LastFrame = Frame;
    Slot->bImmutable = bStorage;
    Slot->Kind = TextureKind(Texture->SRGB, FirstX, FirstY, Count, Texture->AddressX, Texture->AddressY);
    glBindTexture(GL_TEXTURE_2D, Slot->Texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLint Format = Texture->SRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8;
    if (bStorage) glTexStorage2D(GL_TEXTURE_2D, Count, static_cast<GLenum>(Format), FirstX, FirstY);
    for (size_t I = 0; I < Levels.size(); ++I) {
      const FTexture2DMipMap& Mip = *Levels[I];
      const GLint Level = static_cast<GLint>(I);
      if (bStorage) glTexSubImage2D(GL_TEXTURE_2D, Level, 0, 0, Mip.SizeX, Mip.SizeY, GL_BGRA, GL_UNSIGNED_BYTE, Mip.Pixels.data());
      else glTexImage2D(GL_TEXTURE_2D, Level, Format, Mip.SizeX, Mip.SizeY, 0, GL_BGRA, GL_UNSIGNED_BYTE, Mip.Pixels.data());
    }
    const int Level = static_cast<int>(Levels.size());
    // Uploaded: the GPU holds the picture now, and a texture that can be made again lets its
    // pixels go.
    Texture->ReleasePixels();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    if (Level == 1) glGenerateMipmap(GL_TEXTURE_2D);
    else if (!bStorage) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, Level - 1);
    auto Wrap = [](ETextureAddress Address) {
      return Address == ETextureAddress::Clamp ? GL_CLAMP_TO_EDGE : Address == ETextureAddress::Mirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
    };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(Texture->AddressX));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(Texture->AddressY));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (MaxAnisotropy > 1) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, Anisotropy);
    return Slot->Texture;
  }

  // What the world let go leaves the GPU in the next frame: a closed model's textures and meshes
  // must not stay while the next one loads (a software driver holds them in this process, and
  // at a frame of half a second they would stay half a minute). What is only idle goes after a
  // while, checked now and then.
  void PruneCaches(bool bIdleToo) {
    for (auto It = Meshes.begin(); It != Meshes.end();) {
      const FGpuMesh* Mesh = It->second.get();
      if (!Mesh || Mesh->Source.expired() || (bIdleToo && Frame - Mesh->LastFrame > 120)) It = Meshes.erase(It);
      else ++It;
    }
    for (auto It = Textures.begin(); It != Textures.end();) {
      const auto Source = It->second ? std::static_pointer_cast<UTexture2D>(It->second->Source.lock()) : nullptr;
      // One whose pixels were let go stays while it lives: coming back into view, it would
      // wait for them to be made again.
      const bool bIdle = bIdleToo && Source && Frame - It->second->LastFrame > 120 && !Source->ArePixelsReleased();
      if (!Source || bIdle) It = Textures.erase(It);
      else ++It;
    }
  }

  // Binds one texture parameter of the material to a unit and tells the shader whether it is set.
  void BindMaterialTexture(FGlProgram& Program, const UMaterialInterface& Material, const char* Name, const char* SamplerUniform,
                           const char* HasUniform, const char* ScaleUniform, int Unit) {
    const GLuint Texture = TextureFor(Material.GetTextureParameterValue(Name));
    glActiveTexture(GL_TEXTURE0 + Unit);
    glBindTexture(GL_TEXTURE_2D, Texture ? Texture : WhiteTexture);
    glUniform1i(Program.Uniform(SamplerUniform), Unit);
    if (HasUniform) glUniform1i(Program.Uniform(HasUniform), Texture != 0);
    if (ScaleUniform) {
      // Tiling: the vector parameter "<texture name without Texture>Scale", (u scale, v scale, u offset, v offset).
      std::string Base = Name;
      if (Base.size() > 7 && Base.compare(Base.size() - 7, 7, "Texture") == 0) Base.resize(Base.size() - 7);
      const std::optional<FLinearColor> Scale = Material.GetVectorParameterValue(Base + "Scale");
      const bool bUsable = Scale && (Scale->R != 0 || Scale->G != 0);
      glUniform4f(Program.Uniform(ScaleUniform), bUsable ? Scale->R : 1.0f, bUsable ? Scale->G : 1.0f, bUsable ? Scale->B : 0.0f,
                  bUsable ? Scale->A : 0.0f);
    }
  }

  static float Scalar(const UMaterialInterface& Material, const char* Name, float Default) {
    return Material.GetScalarParameterValue(Name).value_or(Default);
  }

  void SetMaterialUniforms(const UMaterialInterface& Material) {
    namespace P = MaterialParameterNames;
    FGlProgram& Program = MeshProgram;
    const FLinearColor Base = Material.GetVectorParameterValue(P::BaseColorFactor).value_or(FLinearColor{0.8f, 0.8f, 0.8f, 1.0f});
    glUniform4f(Program.Uniform("BaseColorFactor"), Base.R, Base.G, Base.B, Base.A);
    static const char* const Samplers[][3] = {{"BaseColorTexture", "HasBaseColorTexture", "BaseColorUV"},
                                              {"NormalTexture", "HasNormalTexture", "NormalUV"},
                                              {"MetalRoughTexture", "HasMetalRoughTexture", "MetalRoughUV"},
                                              {"OcclusionTexture", "HasOcclusionTexture", "OcclusionUV"},
                                              {"EmissiveTexture", "HasEmissiveTexture", "EmissiveUV"}};
    for (int Unit = 0; Unit < 5; ++Unit)
      BindMaterialTexture(Program, Material, MaterialTextures[Unit], Samplers[Unit][0], Samplers[Unit][1], Samplers[Unit][2], Unit);
    glUniform1f(Program.Uniform("NormalScale"), Scalar(Material, P::NormalScale, 1.0f));
    glUniform1f(Program.Uniform("OcclusionStrength"), Scalar(Material, P::OcclusionStrength, 1.0f));
    glUniform1f(Program.Uniform("MetallicFactor"), Scalar(Material, P::MetallicFactor, 0.0f));
    glUniform1f(Program.Uniform("RoughnessFactor"), Scalar(Material, P::RoughnessFactor, 0.6f));
    glUniform1f(Program.Uniform("SpecularFactor"), Scalar(Material, P::SpecularFactor, 0.5f));
    const FLinearColor Specular = Material.GetVectorParameterValue(P::SpecularColorFactor).value_or(FLinearColor::White());
    glUniform3f(Program.Uniform("SpecularColor"), Specular.R, Specular.G, Specular.B);
    const FLinearColor Emissive = Material.GetVectorParameterValue(P::EmissiveFactor).value_or(FLinearColor::Black());
    glUniform3f(Program.Uniform("EmissiveFactor"), Emissive.R, Emissive.G, Emissive.B);
    glUniform1f(Program.Uniform("AlphaCutoff"), Scalar(Material, P::AlphaCutoff, 0.5f));
    const UMaterial* BaseMaterial = Material.GetBaseMaterial();
    const bool bGlass = BaseMaterial && BaseMaterial->bGlass;
    const EBlendMode Blend = Material.GetBlendMode();
    glUniform1i(Program.Uniform("BlendMode"), bGlass ? 2 : Blend == EBlendMode::Masked ? 1 : Blend == EBlendMode::Translucent ? 2 : 0);
    glUniform1i(Program.Uniform("TwoSided"), Material.IsTwoSided());
    glUniform1i(Program.Uniform("Glass"), bGlass);
  }

  static bool IsTranslucent(const UMaterialInterface& Material) {
    const UMaterial* Base = Material.GetBaseMaterial();
    return (Base && Base->bGlass) || Material.GetBlendMode() == EBlendMode::Translucent;
  }

  // Which faces a part's lit draw keeps: both for a two-sided material, else the front one,
  // with the view mirrored (the world is left-handed) and again by a negative scale.
  enum class EFaceCulling : uint8_t { None, CrossIsFront, CrossIsBack };
  static EFaceCulling CullingOf(const FDrawItem& Item, const FGpuMesh& Mesh) {
    if (Item.Material->IsTwoSided()) return EFaceCulling::None;
    return Mesh.bNormalsFollowCross != (Item.LocalToWorld.Determinant3() < 0) ? EFaceCulling::CrossIsFront : EFaceCulling::CrossIsBack;
  }

  // The kind of an uploaded texture; of the white one, bound in its place, when none.
  uint32_t KindOf(const std::shared_ptr<UTexture2D>& Texture) const {
    const auto It = Texture ? Textures.find(Texture.get()) : Textures.end();
    return It != Textures.end() && It->second && It->second->Texture ? It->second->Kind : 0;
  }
  uint32_t BoundTextureKind(const UMaterialInterface& Material, const char* Name) const {
    return KindOf(Material.GetTextureParameterValue(Name));
  }

  // The mesh as uploaded, or none (nothing is uploaded here).
  FGpuMesh* UploadedMesh(const FDrawItem& Item) const {
    const auto It = Meshes.find(Item.Component->GetStaticMesh()->GetRenderData().get());
    return It != Meshes.end() && It->second && !It->second->Source.expired() ? It->second.get() : nullptr;
  }

  // Without an instance array the instance matrix attribute is the identity.
  static void UseIdentityInstance() {
    for (int Column = 0; Column < 4; ++Column)
      glVertexAttrib4f(InstanceAttribute + Column, Column == 0, Column == 1, Column == 2, Column == 3);
  }

  // Draws the item's section of Mesh (bound). Warming draws one triangle of no area instead, in
  // the same state: the driver builds the draw's shaders, and no pixel changes.
  void DrawSection(const FDrawItem& Item, const FGpuMesh& Mesh, bool bWarmOnly = false) {
    const FStaticMeshSection& Section = *Item.Section;
    const GLenum IndexType = Mesh.IndexType;
    const size_t IndexBytes = IndexType == GL_UNSIGNED_INT ? 4 : 2;
    const void* First = bWarmOnly ? nullptr : reinterpret_cast<const void*>(static_cast<uintptr_t>(Section.FirstIndex) * IndexBytes);
    const GLsizei Count = bWarmOnly ? 3 : static_cast<GLsizei>(Section.NumTriangles * 3);
    if (Item.Instances && Item.Instances->empty()) return;
    if (bWarmOnly) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, NoAreaIndices);
    if (!Item.Instances) {
      glDrawElements(GL_TRIANGLES, Count, IndexType, First);
    } else {
      const size_t Floats = bWarmOnly ? 16 : Item.Instances->size();
      if (!InstanceBuffer) glGenBuffers(1, &InstanceBuffer);
      glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Floats * sizeof(float)), Item.Instances->data(), GL_STREAM_DRAW);
      for (int Column = 0; Column < 4; ++Column) {
        glEnableVertexAttribArray(InstanceAttribute + Column);
        glVertexAttribPointer(InstanceAttribute + Column, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(Column * 4 * sizeof(float))));
        glVertexAttribDivisor(InstanceAttribute + Column, 1);
      }
      glDrawElementsInstanced(GL_TRIANGLES, Count, IndexType, First, static_cast<GLsizei>(Floats / 16));
      for (int Column = 0; Column < 4; ++Column) {
        glVertexAttribDivisor(InstanceAttribute + Column, 0);
        glDisableVertexAttribArray(InstanceAttribute + Column);
      }
      UseIdentityInstance();
    }
    if (bWarmOnly) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Mesh.Buffers[4]);  // the vertex array's own again
    else ++DrawCount;
  }

  // The measured log-average luminance of the meter target's last mip, as cd/m2.
  static float LuminanceFromMeter(const float* Value) {
    if (!(Value[1] > 0)) return 0;
    return static_cast<float>(std::exp2(Value[0] / Value[1]));
  }

  // One frame of View at Size; without a target it only gathers and uploads, drawing nothing.
  void Render(const UWorld& World, const FSceneView& View, FSceneViewState& State, FRenderTarget* Target, FIntPoint Size, float DeltaSeconds);

  // The passes of one frame, in their order, over the frame's record.
  struct FFrame;
  const std::vector<float>& GatherInstances(FFrame& F, const UHierarchicalInstancedStaticMeshComponent& Component);
  void GatherPass(FFrame& F);
  void UploadPass(FFrame& F);
  void PrepareFirstDraws(FFrame& F, std::vector<const FDrawItem*>& Waiting);
  std::array<uint64_t, 2> DrawStateKeys(const FDrawItem& Item, const FGpuMesh& Mesh, int32_t Samples) const;
  void WarmDrawStates(FFrame& F, const std::vector<const FDrawItem*>& Items);
  void RecordFirstDraws(const FFrame& F);
  const FRenderTarget* UseSceneTargets(int32_t Width, int32_t Height);
  void UseShadowState();
  void DrawShadowCaster(const FDrawItem& Item, const FGpuMesh& Mesh, const FMatrix44f& LightClip, bool bWarmOnly);
  void UseLitState(FFrame& F, const std::vector<const UStaticMeshComponent*>& Occluders);
  void UseLitBlend(bool bTranslucent);
  void PrepareMeter(FFrame& F);
  void UseMeterState(FFrame& F, GLuint Mask);
  void DrawLit(const FDrawItem& Item, const FGpuMesh& Mesh, bool bWarmOnly);
  // The drawing passes, from the sun and sky to the tone map into the frame's target.
  void Draw(FFrame& F);
  void SunAndSkyOf(FFrame& F);
  void ShadowPass(FFrame& F);
  void SkyPass(FFrame& F);
  void LitPass(FFrame& F);
  void ExposurePass(FFrame& F);
  void PostPass(FFrame& F);

  // A component with a draw distance that lies wholly beyond it (scaled by the view distance).
  bool IsBeyondDrawDistance(const UPrimitiveComponent& Component, const FBox& Bounds, const FVector& Eye) const {
    if (Component.MaxDrawDistance <= 0 || !Bounds.bIsValid) return false;
    const double Gap = (Bounds.GetCenter() - Eye).Size() - Bounds.GetExtent().Size();
    return Gap > static_cast<double>(Component.MaxDrawDistance) * Quality.ViewDistanceScale;
  }

  static void SetVector(FGlProgram& Program, const char* Name, const FVector& V) {
    glUniform3f(Program.Uniform(Name), static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z));
  }
};
// One frame as the passes hand it on: what the view sees, what was gathered from the world, the
// sun and sky of this frame, and the shadow the shadow pass made.
struct FSceneRenderer::FImpl::FFrame {
  const UWorld& World;
  const FSceneView& View;
  FSceneViewState& State;
  FRenderTarget* Target = nullptr;  // none: the frame draws nothing
  float DeltaSeconds = 0;
  int32_t Width = 0, Height = 0;
  // The view whose new parts may wait a frame for their first draw to be prepared, seen before
  // (drawn, or gathered while hidden under the interface) or gathered now.
  bool bFrameAfterFrame = false;
  // Parts of any other view drawn at once in draw states not built before: their states count
  // as built once the passes have drawn them, only for the passes that did.
  struct FFirstDraw {
    FGpuMesh* Mesh;
    const UMaterialInterface* Material;
    bool bInView;
    std::array<uint64_t, 2> Keys;
  };
  std::vector<FFirstDraw> FirstDraws;
  FFrame(const UWorld& InWorld, const FSceneView& InView, FSceneViewState& InState, FRenderTarget* InTarget, FIntPoint Size, float InDeltaSeconds)
      : World(InWorld), View(InView), State(InState), Target(InTarget), DeltaSeconds(InDeltaSeconds), Width(Size.X), Height(Size.Y) {}

  // The camera. Everything is drawn relative to the view location.
  FVector Origin, Forward, Right, Up;
  FMatrix44f ViewMatrix, Projection, WorldToClip;
  double Aspect = 1, TanHalfX = 1;

  // What is drawn: visible static-mesh sections not left out of this view, and the lights.
  std::vector<FDrawItem> Opaque, Translucent;
  FBox CasterBounds;
  const UDirectionalLightComponent* Sun = nullptr;
  std::vector<FLocalLight> LocalLights;

  // The sun and the sky it makes.
  bool bHasSun = false;
  FVector SunDirection{0, 0, -1};
  double SunLux = 0, SunVisible = 0;
  FSkyModel Sky;
  FVector SunColor;
  float PreExposure = 1;

  bool bHasShadow = false;
  FMatrix44f WorldToShadow = FMatrix44f::Identity();

  // The view's post-process settings with the world's post-process components laid over them.
  FPostProcessSettings Post;
  // The scene in linear light that the tone mapping reads: the drawn one, or its soft background.
  GLuint PostSource = 0;

  // The sky's parts (the first visible of each) and the instance matrices of this frame.
  const USkyAtmosphereComponent* Atmosphere = nullptr;
  const USkyLightComponent* SkyLight = nullptr;
  const UVolumetricCloudComponent* Clouds = nullptr;
  const UExponentialHeightFogComponent* Fog = nullptr;
  std::deque<std::vector<float>> InstanceBlocks;
};

void FSceneRenderer::FImpl::Render(const UWorld& World, const FSceneView& View, FSceneViewState& State, FRenderTarget* Target, FIntPoint Size,
                                   float DeltaSeconds) {
  ++Frame;
  DrawCount = 0;
  Seconds += std::max(DeltaSeconds, 0.0f);
  Stats = {};
  FFrame F(World, View, State, Target, Size, DeltaSeconds);
  F.bFrameAfterFrame = &State == PreparedView && (!Target || State.PendingMeasurement != 0);
  if (State.PendingMeasurement == 0) State.PendingMeasurement = NextStateId++;
  GatherPass(F);
  UploadPass(F);
  if (Target) {
    Draw(F);
    RecordFirstDraws(F);
  }
  else State.UnmeteredSeconds += std::max(DeltaSeconds, 0.0f);

  for (auto It = Measurements.begin(); It != Measurements.end();) {
    if (Frame - It->second.Frame > MeasurementPatienceFrames) {
      DropMeasurement(It->second);
      It = Measurements.erase(It);
    } else {
      ++It;
    }
  }
  PruneCaches(Frame % 60 == 0);
  Stats.MeshesHeld = static_cast<int32_t>(Meshes.size());
  Stats.TexturesHeld = static_cast<int32_t>(Textures.size());
}

void FSceneRenderer::FImpl::Draw(FFrame& F) {
  const int32_t Width = F.Width, Height = F.Height;
  const FRenderTarget* Scene = UseSceneTargets(Width, Height);
  if (!Scene) return;
  const FRenderTarget& Drawn = *Scene;
  Stats.Samples = Drawn.GetSamples();

  SunAndSkyOf(F);
  ShadowPass(F);
  // The scene in linear light: the sky first, behind everything, then the lit meshes.
  Drawn.Bind();
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SkyPass(F);
  LitPass(F);
  if (&Drawn != SceneColor.get()) Drawn.ResolveInto(*SceneColor);
  ExposurePass(F);
  F.PostSource = SceneColor->GetColorTexture();
  const FDepthOfFieldLens Lens{F.Post.DepthOfFieldFocalDistance, F.Post.DepthOfFieldFstop, F.Post.DepthOfFieldSensorWidth,
                               F.View.FieldOfViewDegrees, std::max(F.View.NearClipPlane, 0.1f)};
  if (const GLuint Soft = DepthOfField.Apply(Drawn, *SceneColor, Lens)) {
    F.PostSource = Soft;
    glBindVertexArray(ScreenVertexArray);  // the pass draws with its own
  }
  PostPass(F);
}

void FSceneRenderer::FImpl::GatherPass(FFrame& F) {
  const UWorld& World = F.World;
  const FSceneView& View = F.View;
  F.Origin = View.ViewLocation;
  const FVector& Origin = F.Origin;
  const FQuat CameraRotation = View.ViewRotation.Quaternion();
  F.Forward = CameraRotation.RotateVector({1, 0, 0});
  F.Right = CameraRotation.RotateVector({0, 1, 0});
  F.Up = CameraRotation.RotateVector({0, 0, 1});
  F.ViewMatrix = FMatrix44f::LookAlong(F.Forward, F.Right, F.Up);
  F.Aspect = static_cast<double>(F.Width) / F.Height;
  F.Projection = FMatrix44f::Perspective(View.FieldOfViewDegrees, F.Aspect, std::max(View.NearClipPlane, 0.1f));
  F.WorldToClip = F.Projection * F.ViewMatrix;
  F.TanHalfX = std::tan(DegreesToRadians(std::clamp<double>(View.FieldOfViewDegrees, 1.0, 170.0)) * 0.5);
  const FVector &Forward = F.Forward, &Right = F.Right, &Up = F.Up;
  const double Aspect = F.Aspect, TanHalfX = F.TanHalfX;

  std::vector<FDrawItem>& Opaque = F.Opaque;
  std::vector<FDrawItem>& Translucent = F.Translucent;
  FBox& CasterBounds = F.CasterBounds;
  const UDirectionalLightComponent*& Sun = F.Sun;
  std::vector<FLocalLight>& LocalLights = F.LocalLights;
  std::vector<const UPostProcessComponent*> PostProcesses;
  for (const std::shared_ptr<AActor>& Actor : World.GetActors()) {
    if (!Actor || Actor->IsPendingDestroy()) continue;
    for (const std::shared_ptr<UActorComponent>& Component : Actor->GetComponents()) {
      if (const auto* PostProcess = dynamic_cast<const UPostProcessComponent*>(Component.get())) {
        if (PostProcess->bEnabled) PostProcesses.push_back(PostProcess);
        continue;
      }
      if (const auto* Part = dynamic_cast<const USceneComponent*>(Component.get()); Part && Part->IsVisibleInWorld()) {
        if (const auto* A = dynamic_cast<const USkyAtmosphereComponent*>(Part)) {
          if (!F.Atmosphere) F.Atmosphere = A;
          continue;
        }
        if (const auto* L = dynamic_cast<const USkyLightComponent*>(Part)) {
          if (!F.SkyLight) F.SkyLight = L;
          continue;
        }
        if (const auto* C = dynamic_cast<const UVolumetricCloudComponent*>(Part)) {
          if (!F.Clouds) F.Clouds = C;
          continue;
        }
        if (const auto* Fog = dynamic_cast<const UExponentialHeightFogComponent*>(Part)) {
          if (!F.Fog) F.Fog = Fog;
          continue;
        }
      }
      if (const auto* Light = dynamic_cast<const ULightComponent*>(Component.get())) {
        if (!Light->IsVisibleInWorld() || Light->Intensity <= 0) continue;
        if (const auto* Directional = dynamic_cast<const UDirectionalLightComponent*>(Light)) {
          if (!Sun || Directional->Intensity > Sun->Intensity) Sun = Directional;
        } else if (const auto* Local = dynamic_cast<const ULocalLightComponent*>(Light); Local && LocalLights.size() < MaxLocalLights) {
          FLocalLight L;
          L.Position = Local->GetComponentLocation() - Origin;
          L.Reach = std::max(Local->AttenuationRadius, 1.0f);
          L.Intensity = FVector(Local->LightColor.R, Local->LightColor.G, Local->LightColor.B) * Local->Intensity;
          L.Direction = Local->GetForwardVector();
          if (const auto* Spot = dynamic_cast<const USpotLightComponent*>(Local)) {
            const double Outer = std::clamp<double>(Spot->OuterConeAngle, 0.5, 89.0);
            const double Inner = std::clamp<double>(Spot->InnerConeAngle, 0.0, Outer - 0.25);
            L.CosOuter = static_cast<float>(std::cos(DegreesToRadians(Outer)));
            L.ConeScale = static_cast<float>(1.0 / std::max(std::cos(DegreesToRadians(Inner)) - L.CosOuter, 1e-4));
          }
          LocalLights.push_back(L);
        }
        continue;
      }
      const auto* MeshComponent = dynamic_cast<const UStaticMeshComponent*>(Component.get());
      if (!MeshComponent || !MeshComponent->IsVisibleInWorld()) continue;
      // Parts left out of this view (a room's cut-away walls) still throw their shadows.
      const bool bHiddenHere = View.HiddenComponents.count(MeshComponent) > 0;
      if (bHiddenHere && !MeshComponent->CastShadow) continue;
      const UStaticMesh* Mesh = MeshComponent->GetStaticMesh();
      if (!Mesh || !Mesh->GetRenderData()) continue;
      const FStaticMeshData& Data = *Mesh->GetRenderData();
      const FBox Bounds = MeshComponent->GetWorldBounds();
      if (IsBeyondDrawDistance(*MeshComponent, Bounds, Origin)) {
        ++Stats.LeftOutByDistance;
        continue;
      }
      FMatrix44f LocalToWorld = FMatrix44f::FromTransform(MeshComponent->GetComponentTransform(), Origin);
      const std::vector<float>* Instances = nullptr;
      float Wind = 0, WindDistance = 0;
      if (const auto* Instanced = dynamic_cast<const UHierarchicalInstancedStaticMeshComponent*>(MeshComponent)) {
        Instances = &GatherInstances(F, *Instanced);
        LocalToWorld = FMatrix44f::Identity();
        Wind = Instanced->bEvaluateWorldPositionOffset ? 1.0f : 0.0f;
        WindDistance = static_cast<float>(std::max(Instanced->WorldPositionOffsetDisableDistance, 0));
      }
      if (MeshComponent->CastShadow && Bounds.bIsValid) CasterBounds += Bounds;
      const double Distance = Bounds.bIsValid ? (Bounds.GetCenter() - Origin).Size() : 0;
      const FVector Centre = Bounds.bIsValid ? Bounds.GetCenter() - Origin : FVector();
      const double Radius = Bounds.bIsValid ? Bounds.GetExtent().Size() : -1.0;
      const bool bInView = !bHiddenHere && SphereMayBeInView(Centre, Radius, Forward, Right, Up, TanHalfX, TanHalfX / Aspect);
      for (const FStaticMeshSection& Section : Data.Sections) {
        if (Section.NumTriangles == 0) continue;
        std::shared_ptr<UMaterialInterface> Material = MeshComponent->GetMaterial(Section.MaterialIndex);
        const UMaterialInterface* Used = Material ? Material.get() : DefaultMaterial.get();
        FDrawItem Item{MeshComponent, &Data, &Section, Used, LocalToWorld, Distance, Centre, Radius, bInView, Instances, Wind, WindDistance};
        (IsTranslucent(*Used) ? Translucent : Opaque).push_back(Item);
      }
    }
  }
  std::stable_sort(Translucent.begin(), Translucent.end(), [](const FDrawItem& A, const FDrawItem& B) { return A.Distance > B.Distance; });
  std::stable_sort(PostProcesses.begin(), PostProcesses.end(),
                   [](const UPostProcessComponent* A, const UPostProcessComponent* B) { return A->Priority < B->Priority; });
  F.Post = View.PostProcess;
  for (const UPostProcessComponent* PostProcess : PostProcesses) F.Post.OverrideWith(PostProcess->Settings);
}

// A newly placed model reaches the GPU over several frames, within the upload budget of each: a
// part is drawn only once its geometry and every texture of its material are there, so nothing
// shows half dressed and no single frame carries a whole model. What is in view goes first.
void FSceneRenderer::FImpl::UploadPass(FFrame& F) {
  Upload = {true, UploadBudgetBytes, false, false};
  std::vector<const FDrawItem*> Waiting;
  auto Prepare = [&](const FDrawItem& Item) {
    Upload.bDeferred = false;
    (void)MeshFor(Item.Component->GetStaticMesh()->GetRenderData());
    for (const char* Name : MaterialTextures) (void)TextureFor(Item.Material->GetTextureParameterValue(Name));
    if (Upload.bDeferred) Waiting.push_back(&Item);
  };
  for (bool bInView : {true, false})
    for (const std::vector<FDrawItem>* Items : {&F.Opaque, &F.Translucent})
      for (const FDrawItem& Item : *Items)
        if (Item.bInView == bInView) Prepare(Item);
  Upload = {};
  PrepareFirstDraws(F, Waiting);
  Stats.WaitingForUpload = static_cast<int32_t>(Waiting.size());
  if (Waiting.empty()) return;
  const std::unordered_set<const FDrawItem*> Left(Waiting.begin(), Waiting.end());
  for (std::vector<FDrawItem>* Items : {&F.Opaque, &F.Translucent}) {
    std::vector<FDrawItem> Kept;
    Kept.reserve(Items->size());
    for (const FDrawItem& Item : *Items)
      if (!Left.count(&Item)) Kept.push_back(Item);
    *Items = std::move(Kept);
  }
}

// A part never drawn before whose draw states the driver has no shaders for yet would have them
// built in its first draw, on this thread: a software driver takes 30-300 ms for each. In a view
// shown frame after frame such a part waits instead: its first draw is made in each pass's state
// with a triangle of no area (no pixel changes), within the frame's warming budget, and it shows
// from a later frame on, so no frame carries both the building and the drawing. A one-off picture
// draws it at once. Parts whose mesh or textures are still on their way are left alone.
void FSceneRenderer::FImpl::PrepareFirstDraws(FFrame& F, std::vector<const FDrawItem*>& Waiting) {
  const std::unordered_set<const FDrawItem*> Uploading(Waiting.begin(), Waiting.end());
  if (F.bFrameAfterFrame) PrepareMeter(F);
  const int32_t Samples = std::max(Quality.MsaaSamples, 1);
  std::vector<const FDrawItem*> New;
  for (const std::vector<FDrawItem>* Items : {&F.Opaque, &F.Translucent})
    for (const FDrawItem& Item : *Items) {
      if (Uploading.count(&Item)) continue;
      FGpuMesh* Mesh = UploadedMesh(Item);
      if (!Mesh || std::find(Mesh->DrawnWith.begin(), Mesh->DrawnWith.end(), Item.Material) != Mesh->DrawnWith.end()) continue;
      const std::array<uint64_t, 2> Keys = DrawStateKeys(Item, *Mesh, Samples);
      const bool bBuilt = std::all_of(Keys.begin(), Keys.end(), [&](uint64_t Key) { return Key == 0 || BuiltDrawStates.count(Key); });
      if (bBuilt) Mesh->DrawnWith.push_back(Item.Material);
      else if (F.bFrameAfterFrame) New.push_back(&Item);
      else F.FirstDraws.push_back({Mesh, Item.Material, Item.bInView, Keys});  // this frame's draw builds them
    }
  if (New.empty()) return;
  WarmDrawStates(F, New);
  Waiting.insert(Waiting.end(), New.begin(), New.end());
}

// A part left out of the lit pass (out of this view) or with no shadow drawn builds none of that
// pass's shaders: its states stay unbuilt, and the view shown frame after frame still prepares
// them. A caster outside the light's box counts as drawn into the shadow map.
void FSceneRenderer::FImpl::RecordFirstDraws(const FFrame& F) {
  for (const FFrame::FFirstDraw& Drawn : F.FirstDraws) {
    if (Drawn.bInView) BuiltDrawStates.insert(Drawn.Keys[0]);
    if (Drawn.Keys[1] && F.bHasShadow) BuiltDrawStates.insert(Drawn.Keys[1]);
    const bool bBuilt = std::all_of(Drawn.Keys.begin(), Drawn.Keys.end(), [&](uint64_t Key) { return Key == 0 || BuiltDrawStates.count(Key); });
    std::vector<const UMaterialInterface*>& With = Drawn.Mesh->DrawnWith;
    if (bBuilt && std::find(With.begin(), With.end(), Drawn.Material) == With.end()) With.push_back(Drawn.Material);
  }
}

// The eye's meter reads the scene and the view's meter mask, and the driver builds its shader
// for their kinds: while the view is hidden under the interface, the meter's first draw in the
// kinds the next shown frame will have is made with no area, so that frame does not build it
// (on llvmpipe 150-200 ms, the first time the window's view is shown).
void FSceneRenderer::FImpl::PrepareMeter(FFrame& F) {
  const GLuint Mask = TextureFor(F.Post.AutoExposureMeterMask);
  auto PowerOfTwo = [](int32_t V) { return V > 0 && (V & (V - 1)) == 0; };
  const uint64_t Key = 3 | uint64_t(Mask ? KindOf(F.Post.AutoExposureMeterMask) : 0) << 2 | uint64_t(PowerOfTwo(F.Width)) << 12 |
                       uint64_t(PowerOfTwo(F.Height)) << 13;
  if (!BuiltDrawStates.insert(Key).second || F.Target) return;  // built, or this frame's meter builds it
  if (!UseSceneTargets(F.Width, F.Height)) return;
  UseMeterState(F, Mask);
  glBindVertexArray(ScreenVertexArray);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, NoAreaIndices);  // the screen triangle's corners from the indices: all one
  glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// What a software driver builds the shaders of a part's draw for, in the lit pass and (0 when it
// throws none) the shadow pass: the vertex layout, the textures' kinds, blending, the faces kept
// and the samples of the target. The state the passes set around it is the same for every part.
std::array<uint64_t, 2> FSceneRenderer::FImpl::DrawStateKeys(const FDrawItem& Item, const FGpuMesh& Mesh, int32_t Samples) const {
  const UMaterialInterface& Material = *Item.Material;
  const bool bTranslucent = IsTranslucent(Material);
  // Texture coordinates are always an array (see NoCoordinates).
  const uint64_t Layout = uint64_t(Mesh.bHasNormals) | uint64_t(Mesh.bHasTangents) << 1 | uint64_t(Item.Instances != nullptr) << 3;
  uint64_t Lit = 1 | Layout << 2 | uint64_t(bTranslucent) << 6 | uint64_t(CullingOf(Item, Mesh)) << 7 | uint64_t(std::min(Samples, 31)) << 9;
  int Shift = 14;
  for (const char* Name : MaterialTextures) {
    Lit |= uint64_t(BoundTextureKind(Material, Name)) << Shift;  // 9 bits each
    Shift += 10;
  }
  uint64_t Shadow = 0;
  if (!bTranslucent && Item.Component->CastShadow) {
    const bool bMasked = Material.GetBlendMode() == EBlendMode::Masked;
    Shadow = 2 | Layout << 2 | uint64_t(bMasked) << 6 | uint64_t(bMasked ? BoundTextureKind(Material, P::BaseColorTexture) : 0) << 7;
  }
  return {Lit, Shadow};
}

// The first draws of Items, each in the state of every pass it is drawn in, with no area: the
// first part always, the next ones while the frame's warming budget lasts, so a frame carries
// the shaders of about one part. What is built is remembered; the passes set their own state
// again after this.
void FSceneRenderer::FImpl::WarmDrawStates(FFrame& F, const std::vector<const FDrawItem*>& Items) {
  const auto Start = std::chrono::steady_clock::now();
  const int32_t Samples = std::max(Quality.MsaaSamples, 1);
  bool bFirst = true;
  for (const FDrawItem* Item : Items) {
    const FGpuMesh& Mesh = *UploadedMesh(*Item);
    const std::array<uint64_t, 2> Keys = DrawStateKeys(*Item, Mesh, Samples);
    const bool bLit = !BuiltDrawStates.count(Keys[0]), bShadow = Keys[1] && !BuiltDrawStates.count(Keys[1]);
    if (!bLit && !bShadow) continue;  // an earlier part of this frame had the same states
    if (!bFirst && std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() >= WarmingBudgetSeconds) break;
    bFirst = false;
    if (bShadow) {
      UseShadowMapSize(ShadowMapSizeFor(F.Width));
      UseShadowState();
      DrawShadowCaster(*Item, Mesh, FMatrix44f::Identity(), true);
      BuiltDrawStates.insert(Keys[1]);
    }
    if (bLit) {
      const FRenderTarget* Scene = UseSceneTargets(F.Width, F.Height);
      if (!Scene) break;
      Scene->Bind();
      // With no occluders: gathering none still makes and binds the distance fields' textures,
      // whose kinds never change, so the warm draw binds what the real pass binds.
      UseLitState(F, {});
      UseLitBlend(IsTranslucent(*Item->Material));
      DrawLit(*Item, Mesh, true);
      BuiltDrawStates.insert(Keys[0]);
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The scene's linear targets at the frame's size (with several samples a pixel when the quality
// asks), made or remade as needed; the one the passes draw into, or none.
const FRenderTarget* FSceneRenderer::FImpl::UseSceneTargets(int32_t Width, int32_t Height) {
  if (!SceneColor || SceneColor->GetWidth() != Width || SceneColor->GetHeight() != Height) {
    SceneColor = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Linear16F, true);
    if (!SceneColor) return nullptr;
  }
  if (Quality.MsaaSamples <= 1) {
    SceneColorSamples.reset();
  } else if (!SceneColorSamples || SceneColorSamples->GetSize() != SceneColor->GetSize()) {
    SceneColorSamples = FRenderTarget::CreateMultisampled(Width, Height, ERenderTargetFormat::Linear16F, Quality.MsaaSamples);
  }
  return SceneColorSamples ? SceneColorSamples.get() : SceneColor.get();
}

// The camera-relative matrices of a component's instances within its end cull distance (those
// out of view still cast shadows into it, so only the distance leaves them out).
const std::vector<float>& FSceneRenderer::FImpl::GatherInstances(FFrame& F, const UHierarchicalInstancedStaticMeshComponent& Component) {
  std::vector<float>& Block = F.InstanceBlocks.emplace_back();
  const double EndCull = Component.InstanceEndCullDistance > 0 ? Component.InstanceEndCullDistance : -1.0;
  const FTransform& ComponentTransform = Component.GetComponentTransform();
  Block.reserve(Component.GetInstances().size() * 16);
  for (const FTransform& Instance : Component.GetInstances()) {
    const FTransform World = Instance * ComponentTransform;
    if (EndCull > 0 && (World.Translation - F.Origin).Size() > EndCull) continue;
    const FMatrix44f M = FMatrix44f::FromTransform(World, F.Origin);
    Block.insert(Block.end(), M.M.begin(), M.M.end());
  }
  return Block;
}

void FSceneRenderer::FImpl::SunAndSkyOf(FFrame& F) {
  const UDirectionalLightComponent* Sun = F.Sun;
  F.bHasSun = Sun != nullptr;
  F.SunDirection = F.bHasSun ? -Sun->GetForwardVector().GetSafeNormal() : FVector(0, 0, -1);
  F.SunLux = F.bHasSun ? Sun->Intensity : 0.0;
  const float SkyLightIntensity = F.View.SkyLightIntensity * (F.SkyLight ? std::max(F.SkyLight->Intensity, 0.0f) : 1.0f);
  std::optional<FVector> GroundAlbedo;
  if (F.Atmosphere) {
    const FColor A = F.Atmosphere->GroundAlbedo;
    auto Linear = [](uint8_t V) { const double C = V / 255.0; return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4); };
    GroundAlbedo = FVector(Linear(A.R), Linear(A.G), Linear(A.B));
  }
  F.Sky = FSkyModel::For(F.SunDirection, F.SunLux, F.bHasSun, SkyLightIntensity, GroundAlbedo);
  F.SunVisible = F.bHasSun ? SmoothStep(-0.02, 0.05, F.SunDirection.Z) : 0.0;
  FVector SunTint = Mix(Normalised({1.0, 0.5, 0.25}), Normalised({1.0, 0.97, 0.92}), SmoothStep(0.0, 0.3, F.SunDirection.Z));
  if (F.Atmosphere && F.bHasSun && Sun->bAtmosphereSunLight) {
    // The atmosphere's sun: its light at the ground is what the air lets through, relative to
    // a sun straight overhead (the light's intensity is the clear noon's).
    const FLinearColor T = F.Atmosphere->GetTransmittanceOnGround(F.SunDirection);
    const FLinearColor Overhead = F.Atmosphere->GetTransmittanceOnGround({0, 0, 1});
    SunTint = FVector(T.R, T.G, T.B) / std::max(Luminance({Overhead.R, Overhead.G, Overhead.B}), 1e-6);
  }
  F.SunColor = F.bHasSun ? SunTint * (F.SunLux * F.SunVisible) * FVector(Sun->LightColor.R, Sun->LightColor.G, Sun->LightColor.B) : FVector();
  F.PreExposure = static_cast<float>(1.0 / (1.2 * std::exp2(F.State.ExposureEv100)));
}

// The sun's shadow map over the casters near the camera.
void FSceneRenderer::FImpl::ShadowPass(FFrame& F) {
  const UDirectionalLightComponent* Sun = F.Sun;
  const bool bHasSun = F.bHasSun;
  const double SunVisible = F.SunVisible;
  const FBox& CasterBounds = F.CasterBounds;
  const FVector& Origin = F.Origin;
  const FVector& SunDirection = F.SunDirection;
  const int32_t Width = F.Width;
  const std::vector<FDrawItem>& Opaque = F.Opaque;
  const double ShadowReachCm = BaseShadowReachCm * Quality.ShadowDistanceScale;
  if (bHasSun && Sun->CastShadows && SunVisible > 0 && CasterBounds.bIsValid) {
    FBox Near(FVector::Max(CasterBounds.Min, Origin - FVector(ShadowReachCm, ShadowReachCm, ShadowReachCm)),
              FVector::Min(CasterBounds.Max, Origin + FVector(ShadowReachCm, ShadowReachCm, ShadowReachCm)));
    if (Near.Min.X <= Near.Max.X && Near.Min.Y <= Near.Max.Y && Near.Min.Z <= Near.Max.Z) {
      const FVector Centre = Near.GetCenter() - Origin;
      const double Radius = std::max(Near.GetExtent().Size(), 1.0);
      const FVector LightForward = -SunDirection;
      const FVector Helper = std::abs(LightForward.Z) > 0.99 ? FVector(1, 0, 0) : FVector(0, 0, 1);
      const FVector LightRight = LightForward.Cross(Helper).GetSafeNormal();
      const FVector LightUp = LightRight.Cross(LightForward).GetSafeNormal();
      const FMatrix44f LightView = FMatrix44f::LookAlong(LightForward, LightRight, LightUp) * FMatrix44f::Translation(-(Centre - LightForward * (Radius * 2)));
      // Depth reaches well past the casters: the ground a low sun throws their shadows on lies
      // far beyond them along the light.
      const FMatrix44f LightProjection = FMatrix44f::Orthographic(Radius, Radius, Radius * 0.5, Radius * 3.0 + 2 * ShadowReachCm);
      const FMatrix44f LightClip = LightProjection * LightView;
      FMatrix44f Bias = FMatrix44f::Identity();
      Bias.At(0, 0) = Bias.At(1, 1) = Bias.At(2, 2) = 0.5f;
      Bias.At(0, 3) = Bias.At(1, 3) = Bias.At(2, 3) = 0.5f;
      F.WorldToShadow = Bias * LightClip;

      UseShadowMapSize(ShadowMapSizeFor(Width));
      Stats.ShadowMapSize = ShadowMapSize;
      UseShadowState();
      glClear(GL_DEPTH_BUFFER_BIT);
      for (const FDrawItem& Item : Opaque) {
        if (!Item.Component->CastShadow) continue;
        if (Item.Radius >= 0) {  // outside the light's box across its direction: no shadow here
          const FVector FromCentre = Item.Centre - Centre;
          if (std::abs(FromCentre.Dot(LightRight)) > Radius + Item.Radius || std::abs(FromCentre.Dot(LightUp)) > Radius + Item.Radius) continue;
        }
        if (FGpuMesh* Mesh = MeshFor(Item.Component->GetStaticMesh()->GetRenderData())) DrawShadowCaster(Item, *Mesh, LightClip, false);
      }
      glDisable(GL_POLYGON_OFFSET_FILL);
      F.bHasShadow = true;
    }
  }
}

// The shadow pass's state: into the shadow map, depth only, both faces, pushed back a little.
void FSceneRenderer::FImpl::UseShadowState() {
  glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer);
  glViewport(0, 0, ShadowMapSize, ShadowMapSize);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  ShadowProgram.Use();
  UseIdentityInstance();
  glUniform1i(ShadowProgram.Uniform("BaseColorTexture"), 0);
}

// One caster into the shadow map, in the shadow state; warming, a triangle of no area.
void FSceneRenderer::FImpl::DrawShadowCaster(const FDrawItem& Item, const FGpuMesh& Mesh, const FMatrix44f& LightClip, bool bWarmOnly) {
  const bool bMasked = Item.Material->GetBlendMode() == EBlendMode::Masked;
  glUniform1i(ShadowProgram.Uniform("Masked"), bMasked);
  if (!bMasked) {
    // Not read, but the driver builds the shader for what is bound here: always the same.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, WhiteTexture);
  } else {
    BindMaterialTexture(ShadowProgram, *Item.Material, P::BaseColorTexture, "BaseColorTexture", "HasBaseColorTexture", "BaseColorUV", 0);
    glUniform1f(ShadowProgram.Uniform("BaseAlpha"), Item.Material->GetVectorParameterValue(P::BaseColorFactor).value_or(FLinearColor::White()).A);
    glUniform1f(ShadowProgram.Uniform("AlphaCutoff"), Scalar(*Item.Material, P::AlphaCutoff, 0.5f));
  }
  const FMatrix44f LocalToShadowClip = LightClip * Item.LocalToWorld;
  glUniformMatrix4fv(ShadowProgram.Uniform("LocalToShadowClip"), 1, GL_FALSE, LocalToShadowClip.M.data());
  glBindVertexArray(Mesh.VertexArray);
  DrawSection(Item, Mesh, bWarmOnly);
}

void FSceneRenderer::FImpl::SkyPass(FFrame& F) {
  const FMatrix44f& ViewMatrix = F.ViewMatrix;
  const FMatrix44f& Projection = F.Projection;
  const FVector& SunDirection = F.SunDirection;
  const FSkyModel& Sky = F.Sky;
  const float PreExposure = F.PreExposure;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  SkyProgram.Use();
  FMatrix44f RotationOnly = ViewMatrix;
  // Inverse of the camera's rotation and projection: directions of the far plane's pixels.
  {
    FMatrix44f InverseView = FMatrix44f::Identity();
    for (int Row = 0; Row < 3; ++Row)
      for (int Column = 0; Column < 3; ++Column) InverseView.At(Row, Column) = RotationOnly.At(Column, Row);
    FMatrix44f InverseProjection = FMatrix44f::Identity();
    InverseProjection.At(0, 0) = 1.0f / Projection.At(0, 0);
    InverseProjection.At(1, 1) = 1.0f / Projection.At(1, 1);
    InverseProjection.At(2, 2) = 0.0f;
    InverseProjection.At(2, 3) = -1.0f;
    InverseProjection.At(3, 2) = 0.0f;
    InverseProjection.At(3, 3) = 1.0f;
    const FMatrix44f ClipToDirection = InverseView * InverseProjection;
    glUniformMatrix4fv(SkyProgram.Uniform("ClipToDirection"), 1, GL_FALSE, ClipToDirection.M.data());
  }
  SetVector(SkyProgram, "SunDirection", SunDirection);
  SetVector(SkyProgram, "ZenithRadiance", Sky.Zenith);
  SetVector(SkyProgram, "HorizonRadiance", Sky.Horizon);
  SetVector(SkyProgram, "GroundRadiance", Sky.Ground);
  SetVector(SkyProgram, "SunDiscRadiance", Sky.SunDisc);
  glUniform1f(SkyProgram.Uniform("SunGlow"), static_cast<float>(Sky.Glow));
  const UMaterialInterface* CloudMaterial = F.Clouds ? F.Clouds->GetMaterial().get() : nullptr;
  glUniform1i(SkyProgram.Uniform("HasClouds"), CloudMaterial != nullptr);
  if (CloudMaterial) {
    glUniform1f(SkyProgram.Uniform("CloudCoverage"), Scalar(*CloudMaterial, UVolumetricCloudComponent::CoverageParameter, -0.2f));
    glUniform1f(SkyProgram.Uniform("CloudDensity"), Scalar(*CloudMaterial, UVolumetricCloudComponent::DensityParameter, 0.008f));
    glUniform1f(SkyProgram.Uniform("CloudStorm"), std::clamp(Scalar(*CloudMaterial, UVolumetricCloudComponent::StormParameter, 0.0f), 0.0f, 1.0f));
    // A cloud's top: lit by the sun through it and by the sky around it.
    SetVector(SkyProgram, "CloudRadiance", F.SunColor * (0.35 / PiValue) + (Sky.Zenith + Sky.Horizon) * 0.5);
  }
  glUniform1f(SkyProgram.Uniform("PreExposure"), PreExposure);
  glBindVertexArray(ScreenVertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void FSceneRenderer::FImpl::LitPass(FFrame& F) {
  // Every opaque part occludes, also those left out of this view.
  std::vector<const UStaticMeshComponent*> Occluders;
  for (const FDrawItem& Item : F.Opaque)
    if (Occluders.empty() || Occluders.back() != Item.Component) Occluders.push_back(Item.Component);
  UseLitState(F, Occluders);
  for (const bool bTranslucent : {false, true}) {
    UseLitBlend(bTranslucent);
    for (const FDrawItem& Item : bTranslucent ? F.Translucent : F.Opaque) {
      if (!Item.bInView) continue;
      if (FGpuMesh* Mesh = MeshFor(Item.Component->GetStaticMesh()->GetRenderData())) DrawLit(Item, *Mesh, false);
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(ScreenVertexArray);
}

// The lit pass's program with the frame's uniforms, the shadow map and the distance fields of
// Occluders: the state its draws and the warming of new parts share.
void FSceneRenderer::FImpl::UseLitState(FFrame& F, const std::vector<const UStaticMeshComponent*>& Occluders) {
  const FMatrix44f& WorldToClip = F.WorldToClip;
  const FMatrix44f& WorldToShadow = F.WorldToShadow;
  const FVector& SunDirection = F.SunDirection;
  const FVector& SunColor = F.SunColor;
  const FSkyModel& Sky = F.Sky;
  const bool bHasShadow = F.bHasShadow;
  const float PreExposure = F.PreExposure;
  const std::vector<FLocalLight>& LocalLights = F.LocalLights;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_POLYGON_OFFSET_FILL);
  MeshProgram.Use();
  glUniformMatrix4fv(MeshProgram.Uniform("WorldToClip"), 1, GL_FALSE, WorldToClip.M.data());
  glUniformMatrix4fv(MeshProgram.Uniform("WorldToShadow"), 1, GL_FALSE, WorldToShadow.M.data());
  SetVector(MeshProgram, "SunDirection", SunDirection);
  SetVector(MeshProgram, "SunIlluminance", SunColor);
  SetVector(MeshProgram, "SkyIrradianceUp", Sky.IrradianceUp);
  SetVector(MeshProgram, "SkyIrradianceDown", Sky.IrradianceDown);
  SetVector(MeshProgram, "SkyReflection", Sky.Reflection);
  glUniform1i(MeshProgram.Uniform("HasShadow"), bHasShadow);
  glActiveTexture(GL_TEXTURE5);
  glBindTexture(GL_TEXTURE_2D, ShadowTexture ? ShadowTexture : NoShadowTexture);
  glUniform1i(MeshProgram.Uniform("ShadowMap"), 5);
  DistanceFields.Gather(Occluders, F.Origin);
  DistanceFields.Bind(MeshProgram, 6);
  glUniform2f(MeshProgram.Uniform("ShadowTexel"), 1.0f / std::max(ShadowMapSize, 1), 1.0f / std::max(ShadowMapSize, 1));
  // A wider sun (under cloud) softens the shadows.
  glUniform1f(MeshProgram.Uniform("ShadowSoftness"), F.Sun ? std::clamp(F.Sun->LightSourceAngle / 0.5357f, 1.0f, 8.0f) : 1.0f);
  glUniform1f(MeshProgram.Uniform("WindTime"), static_cast<float>(std::fmod(Seconds, 3600.0)));
  UseIdentityInstance();
  if (const UExponentialHeightFogComponent* Fog = F.Fog) {
    glUniform1f(MeshProgram.Uniform("FogDensity"), std::max(Fog->FogDensity, 0.0f) * 1e-4f);
    glUniform1f(MeshProgram.Uniform("FogFalloff"), std::max(Fog->FogHeightFalloff, 0.0f) * 1e-3f);
    glUniform1f(MeshProgram.Uniform("FogHeight"), static_cast<float>(Fog->GetComponentLocation().Z - F.Origin.Z));
    glUniform1f(MeshProgram.Uniform("FogStart"), std::max(Fog->StartDistance, 0.0f));
    SetVector(MeshProgram, "FogRadiance", Sky.Horizon);
  } else {
    glUniform1f(MeshProgram.Uniform("FogDensity"), 0.0f);
  }
  glUniform1f(MeshProgram.Uniform("PreExposure"), PreExposure);
  const int LightCount = static_cast<int>(LocalLights.size());
  glUniform1i(MeshProgram.Uniform("LightCount"), LightCount);
  for (int I = 0; I < LightCount; ++I) {
    const FLocalLight& L = LocalLights[I];
    const std::string Index = "[" + std::to_string(I) + "]";
    glUniform4f(MeshProgram.Uniform(("LightPositionReach" + Index).c_str()), static_cast<float>(L.Position.X), static_cast<float>(L.Position.Y),
                static_cast<float>(L.Position.Z), L.Reach);
    glUniform4f(MeshProgram.Uniform(("LightIntensity" + Index).c_str()), static_cast<float>(L.Intensity.X), static_cast<float>(L.Intensity.Y),
                static_cast<float>(L.Intensity.Z), 0.0f);
    glUniform4f(MeshProgram.Uniform(("LightDirectionCone" + Index).c_str()), static_cast<float>(L.Direction.X), static_cast<float>(L.Direction.Y),
                static_cast<float>(L.Direction.Z), L.CosOuter);
    glUniform1f(MeshProgram.Uniform(("LightConeScale" + Index).c_str()), L.ConeScale);
  }

}

void FSceneRenderer::FImpl::UseLitBlend(bool bTranslucent) {
  if (bTranslucent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
}

// One part lit, in the lit state; warming, a triangle of no area in the same state.
void FSceneRenderer::FImpl::DrawLit(const FDrawItem& Item, const FGpuMesh& Mesh, bool bWarmOnly) {
  glUniformMatrix4fv(MeshProgram.Uniform("LocalToWorld"), 1, GL_FALSE, Item.LocalToWorld.M.data());
  glUniformMatrix3fv(MeshProgram.Uniform("NormalToWorld"), 1, GL_FALSE, Item.LocalToWorld.NormalMatrix().data());
  glUniform1i(MeshProgram.Uniform("HasNormals"), Mesh.bHasNormals);
  glUniform1i(MeshProgram.Uniform("HasTangents"), Mesh.bHasTangents);
  glUniform1f(MeshProgram.Uniform("WindStrength"), Item.Wind);
  glUniform1f(MeshProgram.Uniform("WindDisableDistance"), Item.WindDistance);
  SetMaterialUniforms(*Item.Material);
  const EFaceCulling Culling = CullingOf(Item, Mesh);
  if (Culling == EFaceCulling::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(Culling == EFaceCulling::CrossIsFront ? GL_CW : GL_CCW);
  }
  glBindVertexArray(Mesh.VertexArray);
  DrawSection(Item, Mesh, bWarmOnly);
}

// Metering: log luminance into the small target, averaged down its mip chain; the eye adapts.
void FSceneRenderer::FImpl::ExposurePass(FFrame& F) {
  FSceneViewState& State = F.State;
  const float DeltaSeconds = F.DeltaSeconds;
  UseMeterState(F, TextureFor(F.Post.AutoExposureMeterMask));
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindTexture(GL_TEXTURE_2D, MeterTexture);
  glGenerateMipmap(GL_TEXTURE_2D);
  GLint TopLevel = 0;
  for (int32_t W = MeterWidth, H = MeterHeight; W > 1 || H > 1; W = std::max(W / 2, 1), H = std::max(H / 2, 1)) ++TopLevel;

  const FPostProcessSettings& Post = F.Post;
  const float MinEv = std::min(Post.AutoExposureMinBrightness, Post.AutoExposureMaxBrightness);
  const float MaxEv = std::max(Post.AutoExposureMinBrightness, Post.AutoExposureMaxBrightness);
  auto TargetEv = [&](float AverageLuminance) {
    const double Ev = AverageLuminance > 0 ? std::log2(AverageLuminance * 100.0 / 12.5) : MinEv;
    return static_cast<float>(std::clamp<double>(Ev, MinEv, MaxEv));
  };
  FMeasurement& Pending = Measurements[State.PendingMeasurement];
  if (!State.bHasHistory) {
    // A fresh view adapts at once: read this frame's measurement now.
    float Value[2] = {0, 0};
    glGetTexImage(GL_TEXTURE_2D, TopLevel, GL_RG, GL_FLOAT, Value);
    State.AverageLuminance = LuminanceFromMeter(Value);
    State.ExposureEv100 = TargetEv(*State.AverageLuminance);
    State.bHasHistory = true;
    State.UnmeteredSeconds = 0;
  } else {
    float Elapsed = std::max(DeltaSeconds, 0.0f);
    if (State.UnmeteredSeconds > 0) {
      // Frames that drew nothing (the view hidden under the interface) measured nothing: the eye
      // catches up on their time towards what this frame shows, read now, and the measurement
      // from before them is dropped.
      Elapsed += State.UnmeteredSeconds;
      State.UnmeteredSeconds = 0;
      if (Pending.Fence) glDeleteSync(Pending.Fence);
      Pending.Fence = nullptr;
      float Value[2] = {0, 0};
      glGetTexImage(GL_TEXTURE_2D, TopLevel, GL_RG, GL_FLOAT, Value);
      State.AverageLuminance = LuminanceFromMeter(Value);
    } else if (Pending.Fence) {
      const GLenum Status = glClientWaitSync(Pending.Fence, 0, 0);
      if (Status == GL_ALREADY_SIGNALED || Status == GL_CONDITION_SATISFIED) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, Pending.Buffer);
        if (const auto* Value = static_cast<const float*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, 8, GL_MAP_READ_BIT))) {
          State.AverageLuminance = LuminanceFromMeter(Value);
          glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glDeleteSync(Pending.Fence);
        Pending.Fence = nullptr;
      }
    }
    const float Goal = TargetEv(State.AverageLuminance.value_or(0));
    const float Step = Elapsed * (Goal > State.ExposureEv100 ? Post.AutoExposureSpeedUp : Post.AutoExposureSpeedDown);
    State.ExposureEv100 = Goal > State.ExposureEv100 ? std::min(Goal, State.ExposureEv100 + Step) : std::max(Goal, State.ExposureEv100 - Step);
    if (!Pending.Fence) {
      if (!Pending.Buffer) {
        glGenBuffers(1, &Pending.Buffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, Pending.Buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, 8, nullptr, GL_STREAM_READ);
      }
      glBindBuffer(GL_PIXEL_PACK_BUFFER, Pending.Buffer);
      glGetTexImage(GL_TEXTURE_2D, TopLevel, GL_RG, GL_FLOAT, nullptr);
      glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
      Pending.Fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
  }
  Pending.Frame = Frame;
}

// The meter's state: its target and program, the scene and the view's meter mask (or the white
// texture) bound.
void FSceneRenderer::FImpl::UseMeterState(FFrame& F, GLuint Mask) {
  glBindFramebuffer(GL_FRAMEBUFFER, MeterFramebuffer);
  glViewport(0, 0, MeterWidth, MeterHeight);
  MeterProgram.Use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, SceneColor->GetColorTexture());
  glUniform1i(MeterProgram.Uniform("SceneColor"), 0);
  glUniform1f(MeterProgram.Uniform("PreExposure"), F.PreExposure);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, Mask ? Mask : WhiteTexture);
  glUniform1i(MeterProgram.Uniform("MeterMask"), 1);
  glUniform1i(MeterProgram.Uniform("HasMeterMask"), Mask != 0);
  glActiveTexture(GL_TEXTURE0);
}

// Exposure and tone map into the target.
void FSceneRenderer::FImpl::PostPass(FFrame& F) {
  const FSceneViewState& State = F.State;
  const FPostProcessSettings& Post = F.Post;
  const float PreExposure = F.PreExposure;
  const GLuint SceneTexture = F.PostSource;
  // Without grading the picture gets the tone curve alone: no bloom, colour grading or vignette.
  const bool bGrading = Quality.bColourGrading;
  const bool bBloom = bGrading && Post.BloomIntensity > 0;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, SceneTexture);
  if (bBloom) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  }
  F.Target->Bind();
  ToneMapProgram.Use();
  glUniform1i(ToneMapProgram.Uniform("SceneColor"), 0);
  const float Exposure = static_cast<float>(1.0 / (1.2 * std::exp2(State.ExposureEv100)));
  glUniform1f(ToneMapProgram.Uniform("ExposureScale"), Exposure / PreExposure);
  const FMatrix3 Balance =
      Post.TemperatureType == ETemperatureMethod::TEMP_WhiteBalance ? WhiteBalanceMatrix(Post.WhiteTemp) : WhiteBalanceMatrix(6500.0f);
  float Columns[9];  // GLSL matrices are column-major
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) Columns[C * 3 + R] = static_cast<float>(Balance[R * 3 + C]);
  glUniformMatrix3fv(ToneMapProgram.Uniform("WhiteBalance"), 1, GL_FALSE, Columns);
  auto SetGrading = [&](const char* Name, const FVector4& V, double Least) {
    glUniform3f(ToneMapProgram.Uniform(Name), static_cast<float>(std::max(V.X * V.W, Least)), static_cast<float>(std::max(V.Y * V.W, Least)),
                static_cast<float>(std::max(V.Z * V.W, Least)));
  };
  const FVector4 Neutral{1, 1, 1, 1};
  SetGrading("Saturation", bGrading ? Post.ColorSaturation : Neutral, 0.0);
  SetGrading("Contrast", bGrading ? Post.ColorContrast : Neutral, 0.01);
  SetGrading("GammaHighlights", bGrading ? Post.ColorGammaHighlights : Neutral, 0.01);
  glUniform1f(ToneMapProgram.Uniform("Vignette"), bGrading ? std::clamp(Post.VignetteIntensity, 0.0f, 1.0f) : 0.0f);
  glUniform1f(ToneMapProgram.Uniform("Bloom"), bBloom ? std::min(Post.BloomIntensity, 8.0f) : 0.0f);
  glUniform1i(ToneMapProgram.Uniform("BloomFirstLevel"), 3);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  if (bBloom) {
    glBindTexture(GL_TEXTURE_2D, SceneTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

FSceneRenderer::FSceneRenderer() : Impl(std::make_unique<FImpl>()) {}
FSceneRenderer::~FSceneRenderer() = default;
bool FSceneRenderer::IsReady() const { return Impl->bReady; }
const std::string& FSceneRenderer::GetError() const { return Impl->Error; }
int32_t FSceneRenderer::GetLastDrawCount() const { return Impl->DrawCount; }
void FSceneRenderer::SetQuality(const FRenderQuality& Quality) { Impl->Quality = Quality; }
void FSceneRenderer::SetUploadBudget(size_t BytesPerFrame) { Impl->UploadBudgetBytes = BytesPerFrame; }
void FSceneRenderer::SetPrepareFirstDraws(const FSceneViewState* View) { Impl->PreparedView = View; }

void FSceneRenderer::PrepareWorkingMemory(uint64_t ModelFileBytes) {
  const size_t Need = static_cast<size_t>(std::min<uint64_t>(MaxWorkingMemoryBytes, ModelFileBytes * WorkingMemoryPerFileByte));
  if (!Impl->bReady || !Impl->bSoftware || Need <= Impl->WorkingMemoryMade) return;
  // Taken here, so it is this thread's heap that grows; the last helper done gives it back. On
  // the background pool, at the lowest priority: the faults never hold up the frames or the
  // placing's work. More helpers than this only queue for the kernel's page lists.
  auto Room = std::make_shared<const FHeapRoom>(Need - Impl->WorkingMemoryMade);
  Impl->WorkingMemoryMade = Need;
  constexpr int Helpers = 4;
  for (int Share = 0; Share < Helpers; ++Share) FThreadPool::GetBackground().Post([Room, Share] { Room->Touch(Share, Helpers); });
}

const FRenderQuality& FSceneRenderer::GetQuality() const { return Impl->Quality; }
FSceneRenderer::FFrameStats FSceneRenderer::GetLastFrameStats() const { return Impl->Stats; }

void FSceneRenderer::Render(const UWorld& World, const FSceneView& View, FSceneViewState& State, FRenderTarget& Target, float DeltaSeconds) {
  if (!Impl->bReady || Target.GetWidth() <= 0 || Target.GetHeight() <= 0) return;
  Impl->Render(World, View, State, &Target, Target.GetSize(), DeltaSeconds);
}

void FSceneRenderer::GatherAndUpload(const UWorld& World, const FSceneView& View, FSceneViewState& State, FIntPoint Size, float DeltaSeconds) {
  if (!Impl->bReady || Size.X <= 0 || Size.Y <= 0) return;
  Impl->Render(World, View, State, nullptr, Size, DeltaSeconds);
}
