/*
 * Gathers a model's scene extras into one value. ReadSceneDescription finds the extras object of
 * the first scene and passes it to ReadSceneDescriptionFromExtras, which gives the same object to
 * a separate reader for each feature. The readers do not depend on each other's results, and a
 * document lacking any step on the way yields the default description.
 */
#include "Scene/LumivaleSceneDescription.h"

#include <cmath>
#include <cstdlib>

#include "Gltf/glTFRuntimeAsset.h"

namespace {
// The engine's JSON number conversion: numbers are rounded, numeric strings parsed, true is 1.
std::optional<int32_t> AsInt32(const FJsonValue& V) {
  double D;
  if (V.is_boolean()) return V.get<bool>() ? 1 : 0;
  if (V.is_number()) {
    D = V.get<double>();
  } else if (V.is_string()) {
    const std::string& Text = V.get_ref<const std::string&>();
    char* End = nullptr;
    D = std::strtod(Text.c_str(), &End);
    // The whole text must be a number: "1x" stops the conversion early and is refused. Empty text
    // needs its own test, because there End already equals the end.
    if (Text.empty() || End != Text.c_str() + Text.size()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Checked before rounding, so the cast cannot overflow. Within range 1.4 reads as 1 and 1.5 as
  // 2.
  if (!std::isfinite(D) || std::abs(D) > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(std::lround(D));
}
}  // namespace

// Needs both a "source" object and a non-empty "version"; if either is missing, the model follows
// nothing.
std::optional<FLumivaleFollowSource> ReadFollowExtras(const FJsonValue& Extras) {
  const FJsonValue* Follow = FJson::GetObject(Extras, "korvix_follow");
  const FJsonValue* Source = Follow ? FJson::GetObject(*Follow, "source") : nullptr;
  const std::string Version = Follow ? FJson::GetString(*Follow, "version").value_or("") : "";
  if (!Source || Version.empty()) return std::nullopt;
  FLumivaleFollowSource Out;
  Out.SourceJson = FJson::Write(*Source);
  if (Out.SourceJson.empty()) return std::nullopt;
  if (FJson::EqualsIgnoreCase(FJson::GetString(*Source, "kind").value_or(""), "scene")) Out.ResourceId = FJson::GetInt64(*Source, "resourceId").value_or(0);
  Out.Version = Version;
  return Out;
}

bool IsIndoorsModel(const FJsonValue& Extras) {
  const FJsonValue* Indoors = FJson::GetObject(Extras, "korvix_indoors");
  const FJsonValue* Version = Indoors ? FJson::Find(*Indoors, "version") : nullptr;
  // The number 1, the text "1", true and 1.2 all pass, as AsInt32 converts each to 1. An
  // unreadable value gives an empty optional, which never equals 1.
  return Version && AsInt32(*Version) == 1;
}

FSceneDescription ReadSceneDescriptionFromExtras(const FJsonValue& E) {
  FSceneDescription D;
  if (!E.is_object()) return D;
  if (const FJsonValue* Unit = FJson::Find(E, "korvix_display_unit"); Unit && Unit->is_string()) D.DisplayUnit = Unit->get<std::string>();
  D.Sun = ReadSun(E);
  D.Surroundings = ReadSurroundingsExtra(E);
  D.Sky = ReadSky(E);
  D.Shots = ReadShots(E);
  D.Follow = ReadFollowExtras(E);
  D.bInterior = IsIndoorsModel(E);
  D.PictureLogo = ReadPictureLogo(E);
  D.Camera = ReadCameraExtras(E);
  for (const char* Key : {"korvix_sun", "korvix_sky"})
    if (const FJsonValue* Object = FJson::GetObject(E, Key)) D.SunSkyText += FJson::Write(*Object);
  return D;
}

FSceneDescription ReadSceneDescription(const UglTFRuntimeAsset* Asset) {
  if (!Asset || !Asset->GetParser()) return {};
  const FJsonValue* Scenes = FJson::GetArray(Asset->GetParser()->GetJsonRoot(), "scenes");
  if (!Scenes || Scenes->empty()) return {};
  const FJsonValue* Extras = FJson::GetObject((*Scenes)[0], "extras");
  return Extras ? ReadSceneDescriptionFromExtras(*Extras) : FSceneDescription();
}
