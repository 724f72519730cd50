#pragma once
// What a model's scene extras say ("extras" of the file's first scene): display unit, sun, sky,
// shots, live-follow source, interior flag, picture logo and camera. Read once per model by the scene loader;
// a value type. Safe for untrusted documents: each extra is read on its own, and a missing or
// malformed one stays unset without spoiling the others.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Json/Json.h"
#include "Scene/LumivaleCameraSettings.h"
#include "Scene/LumivaleShot.h"
#include "Scene/LumivaleSunSky.h"
#include "Scene/LumivaleSurroundingsCatalogue.h"
#include "Viewing/LumivalePictureLogo.h"

class UglTFRuntimeAsset;

// What a shown model follows live ("korvix_follow").
struct FLumivaleFollowSource {
  std::string SourceJson;  // the "source" object written back as JSON text
  int64_t ResourceId = 0;  // its "resourceId" when its "kind" is "scene", else 0
  std::string Version;
};

struct FSceneDescription {
  std::string DisplayUnit = "mm";
  std::optional<FSunSettings> Sun;
  std::optional<FSkySettings> Sky;
  std::optional<FSurroundingsSettings> Surroundings;  // "korvix_surroundings", version 1
  std::vector<FLumivaleShot> Shots;
  std::optional<FLumivaleFollowSource> Follow;
  // The JSON text of "korvix_sun" followed by that of "korvix_sky": equal objects give equal
  // text, so a newer version's sun and sky can be compared with the shown one's.
  std::string SunSkyText;
  bool bInterior = false;
  FLumivalePictureLogo PictureLogo;  // bValid when the model carries a usable logo extra
  FCameraExtras Camera;
};

std::optional<FLumivaleFollowSource> ReadFollowExtras(const FJsonValue& Extras);
// An interior: "korvix_indoors" with "version" reading as the integer 1.
bool IsIndoorsModel(const FJsonValue& Extras);
// From the scene extras object.
FSceneDescription ReadSceneDescriptionFromExtras(const FJsonValue& Extras);
// From the asset's document: always its first scene, whatever the root's "scene" says.
FSceneDescription ReadSceneDescription(const UglTFRuntimeAsset* Asset);
