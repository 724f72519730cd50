#pragma once
// Materials: a few base materials (how a surface is drawn: blend mode, sidedness, glass) and
// material instances that are parameter sets on a base. Parameter names are compared ignoring
// case. The renderer reads the parameters named in MaterialParameterNames. Game thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Core/Math.h"
#include "Core/Object.h"
#include "Scene/Texture2D.h"

enum class EBlendMode : uint8_t { Opaque, Masked, Translucent };

// The parameters that the glTF kit sets and the renderer reads. Colours are linear.
namespace MaterialParameterNames {
inline constexpr const char* BaseColorFactor = "baseColorFactor";            // vector
inline constexpr const char* BaseColorTexture = "baseColorTexture";          // texture (sRGB)
inline constexpr const char* MetallicFactor = "metallicFactor";              // scalar
inline constexpr const char* RoughnessFactor = "roughnessFactor";            // scalar
inline constexpr const char* MetallicRoughnessTexture = "metallicRoughnessTexture";  // B metal, G rough
inline constexpr const char* NormalTexture = "normalTexture";                // texture (linear)
inline constexpr const char* NormalScale = "normalScale";                    // scalar
inline constexpr const char* OcclusionTexture = "occlusionTexture";          // texture, R
inline constexpr const char* OcclusionStrength = "occlusionStrength";        // scalar
inline constexpr const char* EmissiveFactor = "emissiveFactor";              // vector
inline constexpr const char* EmissiveTexture = "emissiveTexture";            // texture (sRGB)
inline constexpr const char* AlphaCutoff = "alphaCutoff";                    // scalar (masked)
inline constexpr const char* SpecularFactor = "specularFactor";              // scalar
inline constexpr const char* SpecularColorFactor = "specularColorFactor";    // vector
inline constexpr const char* TransmissionFactor = "transmissionFactor";      // scalar (glass)
}  // namespace MaterialParameterNames

struct FNameLess {
  bool operator()(const std::string& A, const std::string& B) const;
};

class UMaterial;

class UMaterialInterface : public UObject {
 public:
  // The base material at the root of this one (itself for a base).
  virtual const UMaterial* GetBaseMaterial() const = 0;
  EBlendMode GetBlendMode() const;
  bool IsTwoSided() const;

  // The value set here or, failing that, on the parent chain.
  virtual std::optional<float> GetScalarParameterValue(const std::string& Name) const = 0;
  virtual std::optional<FLinearColor> GetVectorParameterValue(const std::string& Name) const = 0;
  virtual std::shared_ptr<UTexture2D> GetTextureParameterValue(const std::string& Name) const = 0;

  // Moves on every change of a parameter here or in a parent.
  virtual uint64_t GetRevision() const = 0;
};

// A base material: how a surface is drawn, and default parameter values.
class UMaterial : public UMaterialInterface {
 public:
  UMaterial(EBlendMode InBlendMode, bool bInTwoSided, bool bInGlass = false)
      : BlendMode(InBlendMode), bTwoSided(bInTwoSided), bGlass(bInGlass) {}

  const EBlendMode BlendMode;
  const bool bTwoSided;
  // Drawn as transmissive glass (refraction-free see-through with a specular tint).
  const bool bGlass;

  std::map<std::string, float, FNameLess> DefaultScalars;
  std::map<std::string, FLinearColor, FNameLess> DefaultVectors;

  const UMaterial* GetBaseMaterial() const override { return this; }
  std::optional<float> GetScalarParameterValue(const std::string& Name) const override;
  std::optional<FLinearColor> GetVectorParameterValue(const std::string& Name) const override;
  std::shared_ptr<UTexture2D> GetTextureParameterValue(const std::string&) const override { return nullptr; }
  uint64_t GetRevision() const override { return 1; }
};

// The engine's shared base materials, one per kind, made on first use (thread-safe).
enum class EBaseMaterialKind : uint8_t { Opaque, Masked, Translucent, TwoSided, TwoSidedMasked, TwoSidedTranslucent };
std::shared_ptr<UMaterial> GetBaseMaterial(EBaseMaterialKind Kind);

namespace EngineContentPaths {
inline constexpr const char* BasicShapeMaterial = "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial";
inline constexpr const char* SimpleCloudMaterial =
    "/Engine/EngineSky/VolumetricClouds/m_SimpleVolumetricCloud_Inst.m_SimpleVolumetricCloud_Inst";
}  // namespace EngineContentPaths

// Content materials addressed by path ("/Game/Folder/Name.Name"), registered by the content
// that ships with the application. Thread-safe.
class FMaterialLibrary {
 public:
  static void Register(const std::string& Path, std::shared_ptr<UMaterialInterface> Material);
  // The material registered at Path (case ignored), or null.
  static std::shared_ptr<UMaterialInterface> Find(const std::string& Path);
};

// A parameter set over a parent material (a base or another instance).
class UMaterialInstanceDynamic : public UMaterialInterface {
 public:
  static std::shared_ptr<UMaterialInstanceDynamic> Create(std::shared_ptr<UMaterialInterface> Parent, UObject* Outer = nullptr);
  explicit UMaterialInstanceDynamic(std::shared_ptr<UMaterialInterface> InParent) : Parent(std::move(InParent)) {}

  const std::shared_ptr<UMaterialInterface>& GetParent() const { return Parent; }
  const UMaterial* GetBaseMaterial() const override { return Parent ? Parent->GetBaseMaterial() : nullptr; }

  // Takes Other's scalar, vector and texture values in place of this one's.
  void CopyParameterOverrides(const UMaterialInstanceDynamic& Other);
  void SetScalarParameterValue(const std::string& Name, float Value);
  void SetVectorParameterValue(const std::string& Name, const FLinearColor& Value);
  void SetTextureParameterValue(const std::string& Name, std::shared_ptr<UTexture2D> Value);

  std::optional<float> GetScalarParameterValue(const std::string& Name) const override;
  std::optional<FLinearColor> GetVectorParameterValue(const std::string& Name) const override;
  std::shared_ptr<UTexture2D> GetTextureParameterValue(const std::string& Name) const override;
  uint64_t GetRevision() const override { return Revision + (Parent ? Parent->GetRevision() : 0); }

  const std::map<std::string, std::shared_ptr<UTexture2D>, FNameLess>& GetTextureParameters() const { return Textures; }

 private:
  std::shared_ptr<UMaterialInterface> Parent;
  std::map<std::string, float, FNameLess> Scalars;
  std::map<std::string, FLinearColor, FNameLess> Vectors;
  std::map<std::string, std::shared_ptr<UTexture2D>, FNameLess> Textures;
  uint64_t Revision = 1;
};
