#pragma once
// Plain records of the glTF kit: loader and build configurations, nodes, lights and image mips.
// The world's conventions apply to every value here: a glTF point (x, y, z) in metres becomes
// (-z, x, y) in centimetres, and rotations and scales are turned the same way.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Image/ImageDecoder.h"
#include "Scene/Material.h"
#include "Scene/StaticMesh.h"
#include "Scene/Texture2D.h"

class UglTFRuntimeAssetUserData;

// Why a load failed.
enum class EglTFRuntimeLoadError : uint8_t {
  None,
  Empty,                // no bytes
  NotGltf,              // neither binary glTF, JSON glTF nor gzip of either
  TruncatedHeader,      // a binary file shorter than its header or its stated length
  BadChunkLength,       // a chunk that does not fit the file, or chunks of the wrong kind
  MalformedJson,        // the document is not a JSON object
  Malformed,            // the document breaks the format's rules (tinygltf's reason in Detail)
  OutsideReference,     // a buffer or image names an outside file or address
  BufferViewOutOfRange, // a buffer view past its buffer
  AccessorOutOfRange,   // an accessor past its buffer view, or of the wrong type for its use
  IndexOutOfRange,      // a vertex index past the vertices of its primitive
  BadReference,         // an index into another array that does not exist
  ImageTooLarge,        // a picture over the size limits
  ImageMalformed,       // a picture that cannot be decoded
  TooLarge,             // more data than the loader accepts (gzip, vertices)
};
const char* LoadErrorText(EglTFRuntimeLoadError Error);

// The kinds of base material a glTF material can ask for.
enum class EglTFRuntimeMaterialType : uint8_t { Opaque, Translucent, TwoSided, TwoSidedTranslucent, Masked, TwoSidedMasked };

struct FglTFRuntimeImagesConfig {
  ETextureGroup Group = ETextureGroup::TEXTUREGROUP_World;
};

struct FglTFRuntimeMaterialsConfig {
  // Make a full mip chain for textures that arrive with one level.
  bool bGeneratesMipMaps = false;
  // Keep the mip levels that the image event left (otherwise only the first is used).
  bool bLoadMipMaps = false;
  // The specular value of materials that do not give their own; 0 leaves the base's default.
  float SpecularFactor = 0.0f;
  FglTFRuntimeImagesConfig ImagesConfig;
  // Base materials for materials with "KHR_materials_transmission", by kind.
  std::map<EglTFRuntimeMaterialType, std::shared_ptr<UMaterialInterface>> TransmissionOverrideMap;
};

struct FglTFRuntimeStaticMeshConfig {
  ECollisionTraceFlag CollisionComplexity = ECollisionTraceFlag::CTF_UseDefault;
  bool bAllowCPUAccess = false;
  bool bBuildComplexCollision = false;
  bool bBuildLumenCards = false;
  FglTFRuntimeMaterialsConfig MaterialsConfig;
};

// The loader's configuration. Safe to copy to the loading thread.
struct FglTFRuntimeConfig {
  // Each made object of the list is attached to every texture the kit creates, and told to
  // fill itself (UglTFRuntimeAssetUserData::ReceiveFillAssetUserData).
  std::vector<std::function<std::shared_ptr<UglTFRuntimeAssetUserData>()>> AssetUserDataClasses;
  FImageLimits ImageLimits;
  // The most bytes a gzip file may unpack to.
  uint64_t MaxUnpackedBytes = uint64_t{1} << 30;
  // The most vertices (and triangles) a single mesh may have.
  uint64_t MaxMeshVertices = uint64_t{1} << 26;
  // Jobs that build the meshes the nodes show on the pool as soon as the document is read, while
  // the pictures finish decoding (0: none); a placing takes them with TakeEarlyMeshBuild.
  int32_t EarlyMeshBuilders = 0;
  // The early builds make the complex collision too.
  bool bEarlyMeshCollision = false;
  // Jobs that build the textures the shown meshes' materials need as soon as their pictures are
  // decoded, while the parse goes on (0: none), with these settings for the levels; a placing
  // takes them with TakeEarlyTextureBuild.
  int32_t EarlyTextureBuilders = 0;
  FglTFRuntimeMaterialsConfig EarlyTextureMaterials;
};

struct FglTFRuntimeNode {
  int32_t Index = -1;
  std::string Name;
  FTransform Transform;  // relative to the parent, world conventions
  int32_t ParentIndex = -1;
  std::vector<int32_t> ChildrenIndices;
  int32_t MeshIndex = -1;
  int32_t LightIndex = -1;  // KHR_lights_punctual
};

enum class EglTFRuntimeLightType : uint8_t { Directional, Point, Spot };

struct FglTFRuntimeLight {
  std::string Name;
  EglTFRuntimeLightType Type = EglTFRuntimeLightType::Point;
  FLinearColor Color = FLinearColor::White();
  float Intensity = 1.0f;           // candelas (point, spot) or lux (directional)
  float RangeCm = 0.0f;             // 0: unlimited
  float InnerConeDegrees = 0.0f;
  float OuterConeDegrees = 45.0f;
};

// One level of a picture on its way to becoming a texture; the image event may replace the
// levels of a texture (for example with a mip chain).
struct FglTFRuntimeMipMap {
  int32_t TextureIndex = -1;
  EPixelFormat PixelFormat = EPixelFormat::PF_B8G8R8A8;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;
};
