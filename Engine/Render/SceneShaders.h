/*
 * Supplies the GLSL bodies for drawing a frame in linear radiance and then metering and grading
 * it. None carries a #version line, so one has to be put in front before compiling, new enough for
 * layout locations. The shadow pair leaves depth alone, which the mesh fragment shader reads back
 * through a comparison sampler. Mesh and sky shaders fill the same scene colour and must be given
 * the same PreExposure as the meter pass, or their brightnesses disagree. The meter writes
 * weighted log2 luminance in red and the weight in green, so after mip averaging red divided by
 * green is the weighted mean.
 */
#pragma once
// GLSL of the scene renderer. Radiance is written pre-exposed (times the exposure of the frame
// before), so half floats hold a sunlit scene; the tone map divides the pre-exposure out.

namespace SceneShaders {

// InInstance fills locations 4 to 7, one per column, and is applied before LocalToWorld. It needs
// a value for single meshes too: a disabled attribute array reads (0, 0, 0, 1) for each column,
// which collapses the mesh to a point. The camera sits at the origin, so the length of
// Placement[3] is the distance of the object's origin, and a whole plant starts or stops swaying
// at once. Sway grows with local height: at WindStrength 1 a vertex 100 cm up moves at most 1.2 cm
// per axis, while vertices at or below z 0 stay put. ShadowPosition uses the swayed point.
inline constexpr const char* MeshVertex = R"(
layout(location = 0) in vec3 InPosition;
layout(location = 1) in vec3 InNormal;
layout(location = 2) in vec4 InTangent;
layout(location = 3) in vec2 InUV;
layout(location = 4) in mat4 InInstance;  // an instance's transform; the identity for one mesh
uniform mat4 LocalToWorld;   // to camera-relative world space
uniform mat3 NormalToWorld;
uniform mat4 WorldToClip;
uniform mat4 WorldToShadow;
uniform float WindStrength;         // 0: no world-position offset
uniform float WindTime;
uniform float WindDisableDistance;  // cm from the camera; 0: everywhere
out vec3 WorldPosition;
out vec3 WorldNormal;
out vec4 WorldTangent;
out vec2 UV;
out vec4 ShadowPosition;
void main() {
  mat4 Placement = LocalToWorld * InInstance;
  vec4 World = Placement * vec4(InPosition, 1.0);
  if (WindStrength > 0.0 && (WindDisableDistance <= 0.0 || length(Placement[3].xyz) < WindDisableDistance)) {
    // Plants sway in the wind, more the higher above their foot.
    float Phase = dot(Placement[3].xy, vec2(0.0013, 0.0017));
    World.xy += vec2(sin(WindTime * 1.3 + Phase), cos(WindTime * 0.9 + Phase)) * (WindStrength * max(InPosition.z, 0.0) * 0.012);
  }
  WorldPosition = World.xyz;
  WorldNormal = NormalToWorld * (mat3(InInstance) * InNormal);
  WorldTangent = vec4(mat3(Placement) * InTangent.xyz, InTangent.w);
  UV = InUV;
  ShadowPosition = WorldToShadow * World;
  gl_Position = WorldToClip * World;
}
)";

// LightCount must not exceed MaxLights, the size of the uniform arrays. A distance field brick is
// 8 texels wide but spans 7 voxels, so linear filtering stays inside it. Brick 300 is column 12,
// row 2, layer 1, its first texel at (96, 16, 8). Outside an object's sphere the distance is 1e6,
// which occludes nothing. Lights fade to zero at their reach: halfway there the window is (1 -
// 0.0625) squared, about 0.88. Testing distance against reach first also keeps a zero reach out of
// the division. Comparing Mapped with itself fails for NaN, so the plain normal stays.
inline constexpr const char* MeshFragment = R"(
const float Pi = 3.14159265;
const int MaxLights = 16;
in vec3 WorldPosition;
in vec3 WorldNormal;
in vec4 WorldTangent;
in vec2 UV;
in vec4 ShadowPosition;
out vec4 OutColor;

uniform vec4 BaseColorFactor;
uniform sampler2D BaseColorTexture;   uniform bool HasBaseColorTexture; uniform vec4 BaseColorUV;
uniform sampler2D NormalTexture;      uniform bool HasNormalTexture;    uniform vec4 NormalUV; uniform float NormalScale;
uniform sampler2D MetalRoughTexture;  uniform bool HasMetalRoughTexture; uniform vec4 MetalRoughUV;
uniform sampler2D OcclusionTexture;   uniform bool HasOcclusionTexture; uniform vec4 OcclusionUV; uniform float OcclusionStrength;
uniform sampler2D EmissiveTexture;    uniform bool HasEmissiveTexture;  uniform vec4 EmissiveUV;
uniform vec3 EmissiveFactor;
uniform float MetallicFactor;
uniform float RoughnessFactor;
uniform float SpecularFactor;
uniform vec3 SpecularColor;
uniform int BlendMode;        // 0 opaque, 1 masked, 2 translucent
uniform float AlphaCutoff;
uniform bool TwoSided;
uniform bool Glass;
uniform bool HasNormals;
uniform bool HasTangents;

uniform vec3 SunDirection;    // towards the sun
uniform vec3 SunIlluminance;  // lux, coloured
uniform bool HasShadow;
uniform sampler2DShadow ShadowMap;
uniform vec2 ShadowTexel;
uniform float ShadowSoftness;  // the sun's disc: 1 for a clear sky, wider under cloud
uniform vec3 SkyIrradianceUp;
uniform vec3 SkyIrradianceDown;
uniform vec3 SkyReflection;   // a mean sky radiance for reflections
uniform int LightCount;
uniform vec4 LightPositionReach[MaxLights];   // camera-relative cm, reach in cm
uniform vec4 LightIntensity[MaxLights];       // candelas, coloured
uniform vec4 LightDirectionCone[MaxLights];   // direction of a spot, w: cos of the outer cone (-2 for a point)
uniform float LightConeScale[MaxLights];      // 1 / (cos inner - cos outer)
uniform float PreExposure;
uniform float FogDensity;       // per cm at the fog's height; 0: no fog
uniform float FogFalloff;       // per cm upward
uniform float FogHeight;        // camera-relative z of the fog
uniform float FogStart;         // cm
uniform vec3 FogRadiance;

vec2 Tiled(vec2 Coordinates, vec4 Scale) { return Coordinates * Scale.xy + Scale.zw; }

// Distance fields: the bricks of every field in one atlas (16 x 16 bricks a layer), the
// indirection tables in one buffer, and per object eight texels: the world-to-volume rows (3),
// uv scale with volume-to-world, uv add with the table's offset, the table's size, the encoding's
// scale and bias, and the sphere the field can matter in.
uniform int DFCount;
uniform sampler3D DFAtlas;
uniform usamplerBuffer DFIndirection;
uniform samplerBuffer DFObjects;
uniform int DFAtlasLayers;

float ObjectDistance(int I, vec3 P) {
  int Base = I * 8;
  vec4 Sphere = texelFetch(DFObjects, Base + 7);
  vec3 FromCentre = P - Sphere.xyz;
  if (dot(FromCentre, FromCentre) > Sphere.w * Sphere.w) return 1e6;
  vec4 P4 = vec4(P, 1.0);
  vec3 Volume = vec3(dot(texelFetch(DFObjects, Base), P4), dot(texelFetch(DFObjects, Base + 1), P4), dot(texelFetch(DFObjects, Base + 2), P4));
  vec4 UVScale = texelFetch(DFObjects, Base + 3);
  vec4 UVAdd = texelFetch(DFObjects, Base + 4);
  vec3 Dims = texelFetch(DFObjects, Base + 5).xyz;
  vec2 ScaleBias = texelFetch(DFObjects, Base + 6).xy;
  vec3 UV = Volume * UVScale.xyz + UVAdd.xyz;
  vec3 Inside = clamp(UV, vec3(0.0), vec3(1.0));
  float Beyond = length((UV - Inside) / UVScale.xyz);  // volume units outside the table
  vec3 Voxel = Inside * Dims * 7.0;
  vec3 Cell = min(floor(Voxel / 7.0), Dims - 1.0);
  vec3 InBrick = Voxel - Cell * 7.0;
  int CellIndex = int((Cell.z * Dims.y + Cell.y) * Dims.x + Cell.x);
  uint Brick = texelFetch(DFIndirection, int(UVAdd.w) + CellIndex).r;
  float Encoded = 1.0;  // no brick: as far as the encoding reaches
  if (Brick != 0xFFFFFFFFu) {
    vec3 BrickOrigin = vec3(float(Brick % 16u), float((Brick / 16u) % 16u), float(Brick / 256u)) * 8.0;
    Encoded = texture(DFAtlas, (BrickOrigin + InBrick + 0.5) / vec3(128.0, 128.0, float(DFAtlasLayers) * 8.0)).r;
  }
  return (Encoded * ScaleBias.x + ScaleBias.y + Beyond) * UVScale.w;
}

float SceneDistance(vec3 P) {
  float Nearest = 1e6;
  for (int I = 0; I < DFCount; ++I) Nearest = min(Nearest, ObjectDistance(I, P));
  return Nearest;
}

// 1 in the open, less where other surfaces close in: steps along the normal for the occlusion,
// then along a direction bent towards the sky for the sky's own shadowing.
float DistanceFieldSkyVisibility(vec3 P, vec3 N) {
  if (DFCount == 0) return 1.0;
  float Occluded = 0.0, Weights = 0.0;
  for (int K = 0; K < 4; ++K) {
    float Step = 6.0 * pow(2.0, float(K));  // 6, 12, 24, 48 cm
    float Weight = 1.0 / float(K + 1);
    Occluded += Weight * clamp((Step - SceneDistance(P + N * Step)) / Step, 0.0, 1.0);
    Weights += Weight;
  }
  float Occlusion = 1.0 - Occluded / Weights;
  vec3 SkyWard = normalize(N + vec3(0.0, 0.0, 1.0) * 0.8 + vec3(1e-4));
  float Sky = 1.0;
  for (int K = 0; K < 3; ++K) {
    float Step = 20.0 * pow(2.0, float(K));  // 20, 40, 80 cm
    Sky = min(Sky, clamp(SceneDistance(P + SkyWard * Step) / (Step * 0.5), 0.0, 1.0));
  }
  return Occlusion * mix(0.35, 1.0, Sky);
}

float ShadowFactor(vec3 Normal) {
  if (!HasShadow) return 1.0;
  vec3 P = ShadowPosition.xyz / ShadowPosition.w;
  if (P.x <= 0.0 || P.x >= 1.0 || P.y <= 0.0 || P.y >= 1.0 || P.z >= 1.0) return 1.0;
  float Sum = 0.0;
  for (int Y = -1; Y <= 1; ++Y)
    for (int X = -1; X <= 1; ++X) Sum += texture(ShadowMap, vec3(P.xy + vec2(X, Y) * ShadowTexel * ShadowSoftness, P.z));
  return Sum / 9.0;
}

vec3 Specular(vec3 N, vec3 V, vec3 L, vec3 F0, float Roughness) {
  vec3 H = normalize(V + L);
  float A = max(Roughness * Roughness, 0.002);
  float A2 = A * A;
  float NH = max(dot(N, H), 0.0), NV = max(dot(N, V), 1e-4), NL = max(dot(N, L), 1e-4), VH = max(dot(V, H), 0.0);
  float Den = NH * NH * (A2 - 1.0) + 1.0;
  float D = A2 / (Pi * Den * Den);
  float K = A * 0.5;
  float G = (NV / (NV * (1.0 - K) + K)) * (NL / (NL * (1.0 - K) + K));
  vec3 F = F0 + (1.0 - F0) * pow(1.0 - VH, 5.0);
  return D * G * F / (4.0 * NV * NL);
}

void main() {
  vec4 Base = BaseColorFactor;
  if (HasBaseColorTexture) Base *= texture(BaseColorTexture, Tiled(UV, BaseColorUV));
  if (BlendMode == 1 && Base.a < AlphaCutoff) discard;

  vec3 V = normalize(-WorldPosition);
  vec3 GeometricNormal = normalize(cross(dFdx(WorldPosition), dFdy(WorldPosition)));
  vec3 N = HasNormals ? normalize(WorldNormal) : GeometricNormal;
  if (!HasNormals && dot(N, V) < 0.0) N = -N;
  if (TwoSided && dot(N, V) < 0.0) N = -N;
  if (HasNormalTexture) {
    vec3 T, B;
    if (HasTangents) {
      T = normalize(WorldTangent.xyz - N * dot(N, WorldTangent.xyz));
      B = cross(N, T) * (WorldTangent.w < 0.0 ? -1.0 : 1.0);
    } else {
      vec3 Dp1 = dFdx(WorldPosition), Dp2 = dFdy(WorldPosition);
      vec2 Duv1 = dFdx(UV), Duv2 = dFdy(UV);
      vec3 Dp2Perp = cross(Dp2, N), Dp1Perp = cross(N, Dp1);
      T = Dp2Perp * Duv1.x + Dp1Perp * Duv2.x;
      B = Dp2Perp * Duv1.y + Dp1Perp * Duv2.y;
      float InvMax = inversesqrt(max(max(dot(T, T), dot(B, B)), 1e-20));
      T *= InvMax; B *= InvMax;
    }
    vec3 Tn = texture(NormalTexture, Tiled(UV, NormalUV)).rgb * 2.0 - 1.0;
    Tn.xy *= NormalScale;
    vec3 Mapped = normalize(T * Tn.x + B * Tn.y + N * Tn.z);
    if (all(equal(Mapped, Mapped))) N = Mapped;  // a degenerate frame keeps the plain normal
  }

  float Metallic = MetallicFactor, Roughness = RoughnessFactor;
  if (HasMetalRoughTexture) {
    vec4 MR = texture(MetalRoughTexture, Tiled(UV, MetalRoughUV));
    Metallic *= MR.b;
    Roughness *= MR.g;
  }
  Metallic = clamp(Metallic, 0.0, 1.0);
  Roughness = clamp(Roughness, 0.04, 1.0);
  float Occlusion = 1.0;
  if (HasOcclusionTexture) Occlusion = mix(1.0, texture(OcclusionTexture, Tiled(UV, OcclusionUV)).r, OcclusionStrength);

  vec3 Albedo = Base.rgb * (1.0 - Metallic);
  vec3 F0 = mix(vec3(0.08 * SpecularFactor) * SpecularColor, Base.rgb, Metallic);

  vec3 Radiance = vec3(0.0);
  float SunNL = dot(N, SunDirection);
  if (SunNL > 0.0 && dot(SunIlluminance, SunIlluminance) > 0.0) {
    float Shadow = ShadowFactor(N);
    Radiance += (Albedo / Pi + Specular(N, V, SunDirection, F0, Roughness)) * SunIlluminance * SunNL * Shadow;
  }
  for (int I = 0; I < LightCount; ++I) {
    vec3 ToLight = LightPositionReach[I].xyz - WorldPosition;
    float Distance = length(ToLight);
    float Reach = LightPositionReach[I].w;
    if (Distance >= Reach) continue;
    vec3 L = ToLight / max(Distance, 1e-3);
    float NL = dot(N, L);
    if (NL <= 0.0) continue;
    float Meters = max(Distance * 0.01, 0.01);
    float Window = clamp(1.0 - pow(Distance / Reach, 4.0), 0.0, 1.0);
    float Falloff = Window * Window / (Meters * Meters);
    if (LightDirectionCone[I].w > -1.5) {
      float CosAngle = dot(-L, LightDirectionCone[I].xyz);
      float Cone = clamp((CosAngle - LightDirectionCone[I].w) * LightConeScale[I], 0.0, 1.0);
      Falloff *= Cone * Cone;
    }
    Radiance += (Albedo / Pi + Specular(N, V, L, F0, Roughness)) * LightIntensity[I].rgb * Falloff * NL;
  }
  vec3 Ambient = mix(SkyIrradianceDown, SkyIrradianceUp, N.z * 0.5 + 0.5);
  float NV = max(dot(N, V), 0.0);
  vec3 AmbientFresnel = F0 + (max(vec3(1.0 - Roughness), F0) - F0) * pow(1.0 - NV, 5.0);
  Occlusion *= DistanceFieldSkyVisibility(WorldPosition + N * 1.0, N);
  Radiance += (Albedo / Pi * Ambient + AmbientFresnel * SkyReflection * (1.0 - Roughness * 0.7)) * Occlusion;

  vec3 Emission = EmissiveFactor;
  if (HasEmissiveTexture) Emission *= texture(EmissiveTexture, Tiled(UV, EmissiveUV)).rgb;
  Radiance += Emission;

  float Alpha = 1.0;
  if (Glass) {
    // See-through: mostly the reflection, a little of the tint, more at grazing angles.
    float Fresnel = 0.04 + 0.96 * pow(1.0 - NV, 5.0);
    Alpha = clamp(0.12 + Fresnel, 0.0, 1.0) * clamp(Base.a, 0.0, 1.0);
  } else if (BlendMode == 2) {
    Alpha = Base.a;
  }
  float Along = FogDensity > 0.0 ? max(length(WorldPosition) - FogStart, 0.0) : 0.0;
  if (Along > 0.0) {
    // The fog's optical depth along the view ray past the start distance, thinning with height.
    float Distance = length(WorldPosition);
    float StartHeight = WorldPosition.z * (FogStart / Distance) - FogHeight;
    float K = FogFalloff * WorldPosition.z / Distance * Along;
    float Depth = FogDensity * exp(clamp(-FogFalloff * StartHeight, -60.0, 60.0)) * Along * (abs(K) > 1e-4 ? (1.0 - exp(-K)) / K : 1.0);
    Radiance = mix(Radiance, FogRadiance, 1.0 - exp(-max(Depth, 0.0)));
  }
  // Premultiplied: translucent surfaces are blended with (1, 1 - alpha).
  OutColor = vec4(Radiance * PreExposure * (BlendMode == 2 || Glass ? Alpha : 1.0), Alpha);
}
)";

// Attribute locations 0, 3 and 4 match MeshVertex, so the same vertex arrays serve both passes;
// normals and tangents are not read. LocalToShadowClip has to contain the mesh's local-to-world
// transform as well as the sun's projection, and the instance transform comes first, as in
// MeshVertex. If the two passes placed a vertex differently, the depth stored here would not line
// up with the ShadowPosition that the mesh pass looks up, and shadows would shift or surfaces
// would shade themselves. UV goes through unscaled because the fragment stage applies the
// texture's scale and offset.
inline constexpr const char* ShadowVertex = R"(
layout(location = 0) in vec3 InPosition;
layout(location = 3) in vec2 InUV;
layout(location = 4) in mat4 InInstance;
uniform mat4 LocalToShadowClip;
out vec2 UV;
void main() {
  UV = InUV;
  gl_Position = LocalToShadowClip * InInstance * vec4(InPosition, 1.0);
}
)";

// There is no colour output: the pass leaves only the depth that rasterisation writes, and discard
// keeps a fragment from writing it, so light passes through the holes of a masked material. The
// alpha is built as in MeshFragment, factor times texture, and compared with the same strict test,
// so BaseAlpha, BaseColorUV and AlphaCutoff must equal the values used there or the shadow's holes
// differ from the visible ones. With BaseAlpha 0.8, a texel alpha of 0.5 and a cutoff of 0.5, the
// product 0.4 is dropped; an alpha equal to the cutoff is kept. Unmasked materials skip the
// texture read.
inline constexpr const char* ShadowFragment = R"(
in vec2 UV;
uniform bool Masked;
uniform sampler2D BaseColorTexture;
uniform bool HasBaseColorTexture;
uniform vec4 BaseColorUV;
uniform float BaseAlpha;
uniform float AlphaCutoff;
void main() {
  if (Masked) {
    float Alpha = BaseAlpha;
    if (HasBaseColorTexture) Alpha *= texture(BaseColorTexture, UV * BaseColorUV.xy + BaseColorUV.zw).a;
    if (Alpha < AlphaCutoff) discard;
  }
}
)";

// One triangle over the screen; the direction of each pixel comes from the inverse camera.
inline constexpr const char* ScreenVertex = R"(
out vec2 ScreenPosition;
void main() {
  vec2 Corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  ScreenPosition = Corner * 2.0 - 1.0;
  gl_Position = vec4(ScreenPosition, 1.0, 1.0);
}
)";

inline constexpr const char* SkyFragment = R"(
in vec2 ScreenPosition;
out vec4 OutColor;
uniform mat4 ClipToDirection;
uniform vec3 SunDirection;
uniform vec3 ZenithRadiance;
uniform vec3 HorizonRadiance;
uniform vec3 GroundRadiance;
uniform vec3 SunDiscRadiance;
uniform float SunGlow;
uniform float PreExposure;
uniform bool HasClouds;
uniform float CloudCoverage;   // -1 clear .. 1 closed
uniform float CloudDensity;
uniform float CloudStorm;
uniform vec3 CloudRadiance;    // a lit cloud's top
float Hash(vec2 P) { return fract(sin(dot(P, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 P) {
  vec2 I = floor(P), F = fract(P);
  vec2 U = F * F * (3.0 - 2.0 * F);
  return mix(mix(Hash(I), Hash(I + vec2(1, 0)), U.x), mix(Hash(I + vec2(0, 1)), Hash(I + vec2(1, 1)), U.x), U.y);
}
float Clouds(vec3 D) {
  // A layer at 1.5 km: the ray's point on it, in kilometres.
  vec2 P = D.xy / max(D.z, 0.02) * 1.5;
  float N = 0.0, A = 0.5;
  for (int Octave = 0; Octave < 5; ++Octave) {
    N += Noise(P * 0.6) * A;
    P = P * 2.03 + vec2(17.3, 9.1);
    A *= 0.5;
  }
  float Cover = smoothstep(0.62 - 0.45 * CloudCoverage, 0.82 - 0.45 * CloudCoverage, N);
  float Thick = clamp(CloudDensity * 60.0, 0.0, 1.0);
  return Cover * Thick * smoothstep(0.0, 0.08, D.z);
}
void main() {
  vec4 Far = ClipToDirection * vec4(ScreenPosition, 1.0, 1.0);
  vec3 D = normalize(Far.xyz / Far.w);
  vec3 Sky;
  if (D.z >= 0.0) {
    Sky = mix(HorizonRadiance, ZenithRadiance, pow(D.z, 0.45));
    float Towards = max(dot(D, SunDirection), 0.0);
    Sky += HorizonRadiance * SunGlow * pow(Towards, 24.0);
    float Cloud = HasClouds ? Clouds(D) : 0.0;
    if (Towards > 0.99996) Sky += SunDiscRadiance * (1.0 - Cloud);
    vec3 Lit = CloudRadiance * (0.75 + 0.5 * pow(Towards, 8.0)) * (1.0 - 0.6 * CloudStorm);
    Sky = mix(Sky, Lit, Cloud);
  } else {
    // Below the horizon: the ground, fading in over a few degrees so the horizon is soft.
    Sky = mix(HorizonRadiance, GroundRadiance, clamp(-D.z * 12.0, 0.0, 1.0));
  }
  OutColor = vec4(Sky * PreExposure, 1.0);
}
)";

// Log luminance of the scene, weighted by the meter mask (or, without one, to the middle of the
// picture), averaged by mip maps.
inline constexpr const char* MeterFragment = R"(
in vec2 ScreenPosition;
out vec4 OutValue;
uniform sampler2D SceneColor;
uniform sampler2D MeterMask;
uniform bool HasMeterMask;
uniform float PreExposure;
void main() {
  vec2 UV = ScreenPosition * 0.5 + 0.5;
  vec2 Step = 1.0 / vec2(textureSize(SceneColor, 0));
  vec2 Texel = vec2(1.0) / vec2(64.0, 36.0);
  float Sum = 0.0;
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 4; ++X) {
      vec2 At = UV + (vec2(X, Y) - 1.5) * Texel * 0.25;
      vec3 C = texture(SceneColor, At).rgb / PreExposure;
      float Luminance = dot(C, vec3(0.2126, 0.7152, 0.0722));
      Sum += log2(clamp(Luminance, 1e-4, 1e9));
    }
  vec2 R = UV - 0.5;
  // The mask's rows run from the top of the picture down.
  float Weight = HasMeterMask ? max(texture(MeterMask, vec2(UV.x, 1.0 - UV.y)).r, 1e-3) : exp(-12.5 * dot(R, R)) * 0.9 + 0.1;
  OutValue = vec4(Sum / 16.0 * Weight, Weight, 0.0, 1.0);
}
)";

// Grading runs on linear, exposed colour before Aces; only the highlight gamma and the sRGB
// encoding follow it. The order matters because Aces clamps to 0..1. Negatives are cut before pow,
// which is undefined for them. Contrast pivots on 0.18: that value is unchanged, while 0.36 at
// contrast 1.2 becomes about 0.41. Saturation 0 gives grey, 1 leaves colour alone. At a corner
// dot(R, R) is 0.5, so Vignette 1 leaves 40 percent. Bloom needs current mip levels in SceneColor
// from BloomFirstLevel on. The output is already encoded, so the target must not apply an sRGB
// conversion again.
inline constexpr const char* ToneMapFragment = R"(
in vec2 ScreenPosition;
out vec4 OutColor;
uniform sampler2D SceneColor;
uniform float ExposureScale;   // exposure / pre-exposure
uniform mat3 WhiteBalance;     // linear sRGB to linear sRGB
uniform vec3 Saturation;
uniform vec3 Contrast;
uniform vec3 GammaHighlights;
uniform float Vignette;
uniform float Bloom;
uniform int BloomFirstLevel;
vec3 Aces(vec3 X) { return clamp((X * (2.51 * X + 0.03)) / (X * (2.43 * X + 0.59) + 0.14), 0.0, 1.0); }
vec3 ToSrgb(vec3 L) {
  return mix(L * 12.92, 1.055 * pow(L, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), L));
}
void main() {
  vec2 UV = ScreenPosition * 0.5 + 0.5;
  vec3 C = max(textureLod(SceneColor, UV, 0.0).rgb * ExposureScale, vec3(0.0));
  if (Bloom > 0.0) {
    // The parts brighter than white, blurred by the coarser levels of the picture's mip chain.
    vec3 Glow = vec3(0.0);
    for (int Level = 0; Level < 4; ++Level)
      Glow += max(textureLod(SceneColor, UV, float(BloomFirstLevel + Level)).rgb * ExposureScale - vec3(1.0), vec3(0.0));
    C += Glow * (Bloom * 0.25);
  }
  C = max(WhiteBalance * C, vec3(0.0));
  float Luma = dot(C, vec3(0.2126, 0.7152, 0.0722));
  C = max(mix(vec3(Luma), C, Saturation), vec3(0.0));
  C = 0.18 * pow(C / 0.18, Contrast);
  vec2 R = UV - 0.5;
  C *= 1.0 - Vignette * clamp(dot(R, R) * 1.2, 0.0, 1.0);
  // Highlights: a gamma on the tone-mapped picture's bright parts, fading in above its middle.
  vec3 D = Aces(C);
  float Highlight = smoothstep(0.3, 1.0, dot(D, vec3(0.2126, 0.7152, 0.0722)));
  D = mix(D, pow(D, 1.0 / max(GammaHighlights, vec3(0.01))), Highlight);
  OutColor = vec4(ToSrgb(D), 1.0);
}
)";

}  // namespace SceneShaders
