/*
 * Stores changed light properties and marks the render state dirty so that the change can reach
 * the renderer.
 */
#include "Scene/LightComponent.h"

void ULightComponent::SetIntensity(float NewIntensity) {
  Intensity = NewIntensity;
  MarkRenderStateDirty();
}
void ULightComponent::SetLightColor(const FLinearColor& NewColor) {
  LightColor = NewColor;
  MarkRenderStateDirty();
}
void ULocalLightComponent::SetAttenuationRadius(float NewRadius) {
  AttenuationRadius = NewRadius;
  MarkRenderStateDirty();
}
void UPointLightComponent::SetSourceRadius(float NewRadius) {
  SourceRadius = NewRadius;
  MarkRenderStateDirty();
}

void UDirectionalLightComponent::SetLightSourceAngle(float Degrees) {
  // Repeating the same angle leaves the render state unmarked, while the other setters here mark
  // it even for an equal value.
  if (LightSourceAngle == Degrees) return;
  LightSourceAngle = Degrees;
  MarkRenderStateDirty();
}
