// The glass base material, shipped with the application (the stand-in for its content asset):
// two-sided, see-through, tinted by the vector parameter "specularColorFactor".
#include "Scene/Material.h"

namespace {
const bool bGlassRegistered = [] {
  auto Glass = NewObject<UMaterial>(nullptr, EBlendMode::Translucent, true, true);
  Glass->SetName("M_LumivaleGlass");
  Glass->DefaultVectors[MaterialParameterNames::BaseColorFactor] = FLinearColor::White();
  Glass->DefaultVectors[MaterialParameterNames::SpecularColorFactor] = FLinearColor::White();
  Glass->DefaultScalars[MaterialParameterNames::SpecularFactor] = 0.5f;
  Glass->DefaultScalars[MaterialParameterNames::RoughnessFactor] = 0.05f;
  Glass->DefaultScalars[MaterialParameterNames::MetallicFactor] = 0.0f;
  Glass->DefaultScalars[MaterialParameterNames::TransmissionFactor] = 1.0f;
  FMaterialLibrary::Register("/Game/Glass/M_LumivaleGlass.M_LumivaleGlass", Glass);
  return true;
}();
}  // namespace
