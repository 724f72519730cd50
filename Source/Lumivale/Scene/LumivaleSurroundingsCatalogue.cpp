/*
 * Reads surroundings data from JSON and works out the settings a scene ends up with. The readers
 * turn loosely typed values into plain ones with a fallback, so a bad entry is dropped or
 * defaulted and parsing goes on. A look in the catalogue and a model's own extra both pass through
 * ParseSettings and so share one format. ChooseSurroundingsSettings picks between the model's
 * settings and the indoor look, and ApplySurroundingsOverrides lays the panel's choices over the
 * settings it is given. Both return copies, so the shared catalogue is never altered.
 */
#include "Scene/LumivaleSurroundingsCatalogue.h"

#include <cmath>
#include <cstdlib>

#include "Core/FileHelper.h"
#include "Paths/Paths.h"

namespace {

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through. Map keys are
// lowered with this when stored and when looked up; the two sides must stay the same.
std::string Lower(std::string Text) {
  for (char& C : Text)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return Text;
}

// The readers below take either kind of JSON value: the catalogue keeps its file's order, a
// model's extras do not need to.

// A number, also written as a text that holds one, or a boolean (1 or 0).
template <class J>
std::optional<double> Number(const J& Object, const char* Name) {
  const J* V = FJson::Find(Object, Name);
  if (!V) return std::nullopt;
  if (V->is_number()) return V->template get<double>();
  if (V->is_boolean()) return V->template get<bool>() ? 1.0 : 0.0;
  if (V->is_string()) {
    const std::string& S = V->template get_ref<const std::string&>();
    char* End = nullptr;
    // The whole text has to be consumed: "12.5" gives 12.5, while "12cm" stops early and counts as
    // no number. The finite test below also turns away "inf" and "nan", which strtod accepts.
    const double D = std::strtod(S.c_str(), &End);
    if (!S.empty() && End == S.c_str() + S.size() && std::isfinite(D)) return D;
  }
  return std::nullopt;
}

template <class J>
std::string Text(const J& Object, const char* Name) {
  const J* V = FJson::Find(Object, Name);
  // A missing key and a value with no text form both give an empty string, so callers need only
  // test for empty.
  return V ? FJson::AsText(*V).value_or("") : "";
}

template <class J>
std::optional<bool> Bool(const J& Object, const char* Name) {
  const J* V = FJson::Find(Object, Name);
  if (!V) return std::nullopt;
  if (V->is_boolean()) return V->template get<bool>();
  if (V->is_number()) return V->template get<double>() != 0;
  if (V->is_string()) {
    if (FJson::EqualsIgnoreCase(V->template get_ref<const std::string&>(), "true")) return true;
    if (FJson::EqualsIgnoreCase(V->template get_ref<const std::string&>(), "false")) return false;
  }
  // Other texts, "1" and "yes" included, count as not set, and the caller's default applies.
  return std::nullopt;
}

template <class J>
float Float(const J& Object, const char* Name, float Default) {
  const auto N = Number(Object, Name);
  return N && std::isfinite(*N) ? static_cast<float>(*N) : Default;
}

// Clamped to 0..2147483647 and truncated.
template <class J>
int32_t Count(const J& Object, const char* Name, int32_t Default) {
  const auto N = Number(Object, Name);
  // NaN is caught first because clamp would let it through and casting it to an integer is
  // undefined. Otherwise -3 gives 0, 2.9 gives 2 and 5e9 gives 2147483647.
  if (!N || std::isnan(*N)) return Default;
  return static_cast<int32_t>(std::clamp(*N, 0.0, 2147483647.0));
}

template <class J>
const J* ObjectOf(const J& Object, const char* Name) {
  const J* V = FJson::Find(Object, Name);
  return V && V->is_object() ? V : nullptr;
}
template <class J>
const J* ArrayOf(const J& Object, const char* Name) {
  const J* V = FJson::Find(Object, Name);
  return V && V->is_array() ? V : nullptr;
}

// Never fails: absent values take defaults. A layer without "most" or "band" ends up with a limit
// of 0 or an empty band, which ApplySurroundingsOverrides removes when there is an override to
// apply.
template <class J>
FSurroundingsLayer ParseLayer(const J& L) {
  FSurroundingsLayer Layer;
  Layer.Id = Text(L, "id");
  if (const J* Plants = ArrayOf(L, "plants"))
    for (const J& P : *Plants)
      if (P.is_object()) Layer.Plants.push_back({Text(P, "kind"), Float(P, "weight", 1)});
  if (const J* Band = ObjectOf(L, "band")) {
    Layer.BandFrom = Float(*Band, "from", 0);
    Layer.BandTo = Float(*Band, "to", 0);
  }
  Layer.Density = std::clamp(Float(L, "density", 0), 0.0f, 1.0f);
  Layer.Spacing = Float(L, "spacing", 1);
  Layer.Most = Count(L, "most", 0);
  Layer.SizeJitter = std::clamp(Float(L, "sizeJitter", 0), 0.0f, 0.9f);
  Layer.bBlocksView = Bool(L, "blocksView").value_or(true);
  Layer.bBlocksSun = Bool(L, "blocksSun").value_or(false);
  return Layer;
}

// A null pointer or a value that is not an object gives default settings, so a preset without a
// description is still valid.
template <class J>
FSurroundingsSettings ParseSettings(const J* Object) {
  FSurroundingsSettings S;
  if (!Object || !Object->is_object()) return S;
  const J& O = *Object;
  S.Seed = Count(O, "seed", 0);
  S.Preset = Text(O, "preset");
  S.Catalogue = Text(O, "catalogue");
  if (const J* Ground = ObjectOf(O, "ground")) S.Ground = Text(*Ground, "surface");
  if (const J* Pad = ObjectOf(O, "pad")) {
    FSurroundingsPad P{Text(*Pad, "surface"), Text(*Pad, "edge"), Float(*Pad, "margin", 0)};
    // A pad is defined by its surface; without one the whole entry is ignored.
    if (!P.Surface.empty()) S.Pad = P;
  }
  if (const J* B = ObjectOf(O, "building")) {
    FSurroundingsBuilding Building;
    Building.Id = Text(*B, "id");
    Building.Version = Text(*B, "version");
    Building.File = Text(*B, "file");
    if (const J* Size = ObjectOf(*B, "size")) {
      // Millimetres to centimetres: 12000 becomes 1200.
      Building.WidthCm = Float(*Size, "width_mm", 0) * 0.1f;
      Building.HeightCm = Float(*Size, "height_mm", 0) * 0.1f;
    }
    Building.bFront = !FJson::EqualsIgnoreCase(Text(*B, "front"), "-z");
    // A building is taken whole or not at all. File is tested for empty before its first character
    // is read.
    if (!Building.Id.empty() && !Building.Version.empty() && !Building.File.empty() && Building.File[0] == '/' && Building.WidthCm > 0 &&
        Building.HeightCm > 0)
      S.Building = Building;
  }
  if (const J* Clear = ObjectOf(O, "clear")) {
    S.ClearMargin = Float(*Clear, "margin", 0);
    S.Reach = Float(*Clear, "reach", 0);
  }
  if (const J* Layers = ArrayOf(O, "layers"))
    for (const J& L : *Layers)
      if (L.is_object()) S.Layers.push_back(ParseLayer(L));
  return S;
}

}  // namespace

FSurroundingsSettings ParseSurroundingsSettings(const FJsonValue* Object) { return ParseSettings(Object); }

FSurroundingsCatalogue ParseCatalogue(const FOrderedJsonValue& O) {
  FSurroundingsCatalogue C;
  if (!O.is_object()) return C;
  if (const auto* Surfaces = ArrayOf(O, "surfaces"))
    for (const FOrderedJsonValue& E : *Surfaces) {
      if (!E.is_object()) continue;
      const std::string Id = Text(E, "id");
      if (Id.empty()) continue;
      C.Surfaces[Lower(Id)] = {Text(E, "word"), Text(E, "file"), Float(E, "tileCm", 250)};
      C.SurfaceIds.push_back(Id);
    }
  // Has to follow the surfaces loop, since only ids already in C.Surfaces are accepted.
  if (const auto* Pads = ArrayOf(O, "padSurfaces"))
    for (const FOrderedJsonValue& E : *Pads)
      if (const auto Id = FJson::AsText(E); Id && C.Surfaces.count(Lower(*Id))) C.PadSurfaceIds.push_back(*Id);
  if (const auto* Presets = ArrayOf(O, "presets"))
    for (const FOrderedJsonValue& E : *Presets) {
      if (!E.is_object()) continue;
      FSurroundingsPreset P{Text(E, "id"), Text(E, "word"), ParseSettings(ObjectOf(E, "description"))};
      if (P.Id.empty()) continue;
      // The entry's own id replaces any "preset" written inside its description, so settings
      // copied from a look name that look.
      P.Settings.Preset = P.Id;
      C.Presets.push_back(std::move(P));
    }
  if (const auto* Pad = ObjectOf(O, "pad")) {
    C.PadEdge = Text(*Pad, "edge");
    C.PadMargin = Float(*Pad, "margin", 0);
  }
  C.MaxPlants = Count(O, "maxPlants", 4000);
  C.CatalogueName = Text(O, "catalogue");
  if (const auto* Indoors = ObjectOf(O, "indoors")) C.IndoorsPreset = Text(*Indoors, "preset");
  if (const auto* Plants = ObjectOf(O, "plants"))
    for (const auto& [Name, Value] : Plants->items()) {
      if (!Value.is_object()) continue;
      FPlantKind Kind;
      if (const auto* Shapes = ArrayOf(Value, "shapes"))
        for (const auto& Shape : *Shapes)
          if (const auto T = FJson::AsText(Shape)) Kind.Shapes.push_back(*T);
      // A kind without a usable shape is dropped, which keeps the rule that a stored kind has at
      // least one.
      if (Kind.Shapes.empty()) continue;
      Kind.CullCm = Float(Value, "cullCm", 0);
      C.PlantKinds[Lower(Name)] = std::move(Kind);
    }
  return C;
}

FSurroundingsCatalogue LoadCatalogue() {
  const auto Text = FFileHelper::LoadFileToString(FPaths::Combine(FPaths::ProjectContentDir(), "Platform/surroundings.json"));
  const auto Root = Text ? FJson::ParseOrderedObject(*Text) : std::nullopt;
  // A missing or unparsable file gives an empty catalogue; lookups in it return null and the scene
  // falls back to its defaults.
  return Root ? ParseCatalogue(*Root) : FSurroundingsCatalogue();
}

// The catalogue is never changed after loading, so pointers that FindSurface and FindPlantKind
// return from it stay valid until the process ends.
const FSurroundingsCatalogue& GetCatalogue() {
  static const FSurroundingsCatalogue Catalogue = LoadCatalogue();  // built once, on first use
  return Catalogue;
}

std::optional<FSurroundingsSettings> ReadSurroundingsExtra(const FJsonValue& Extras) {
  const FJsonValue* S = ObjectOf(Extras, "korvix_surroundings");
  if (!S) return std::nullopt;
  const auto Version = FJson::GetNumber(*S, "version");
  // 1 and 1.9 are accepted, 0.9 and 2 are not.
  if (!Version || std::trunc(*Version) != 1) return std::nullopt;
  return ParseSurroundingsSettings(S);
}

// The result points into the catalogue passed in and must not outlive it.
const FPlantKind* FindPlantKind(const FSurroundingsCatalogue& Catalogue, const std::string& Name) {
  const auto It = Catalogue.PlantKinds.find(Lower(Name));
  return It == Catalogue.PlantKinds.end() ? nullptr : &It->second;
}

const FSurroundingsSurface* FindSurface(const FSurroundingsCatalogue& Catalogue, const std::string& Id) {
  const auto It = Catalogue.Surfaces.find(Lower(Id));
  return It == Catalogue.Surfaces.end() ? nullptr : &It->second;
}

namespace {
const FSurroundingsPreset* FindPreset(const FSurroundingsCatalogue& Catalogue, const std::string& Id) {
  // The first match in file order wins, unlike the maps, where a later duplicate replaces an
  // earlier one.
  for (const FSurroundingsPreset& P : Catalogue.Presets)
    if (FJson::EqualsIgnoreCase(P.Id, Id)) return &P;
  return nullptr;
}
}  // namespace

std::optional<FSurroundingsSettings> ChooseSurroundingsSettings(const std::optional<FSurroundingsSettings>& Model, bool bInterior,
                                                                const FSurroundingsCatalogue& Catalogue) {
  // A model's own settings always win. If the indoor look is not found, the empty Model is
  // returned below.
  if (!Model && bInterior)
    if (const FSurroundingsPreset* Indoors = FindPreset(Catalogue, Catalogue.IndoorsPreset)) return Indoors->Settings;
  return Model;
}

std::optional<FSurroundingsSettings> ApplySurroundingsOverrides(const std::optional<FSurroundingsSettings>& Settings,
                                                                const FSurroundingsOverrides& O, const FSurroundingsCatalogue& Catalogue) {
  // Without overrides the settings pass through untouched, including layers the clean-up at the
  // end would remove.
  if (!O.Look && !O.Ground && !O.Pad && O.DensityFactor == 1 && O.ReachFactor == 1 && !O.bRoom && !O.bBuilding) return Settings;
  // Starting from defaults lets a ground, pad or look be chosen for a model that asked for
  // nothing.
  FSurroundingsSettings S = Settings.value_or(FSurroundingsSettings());
  if (O.Look)
    if (const FSurroundingsPreset* Look = FindPreset(Catalogue, *O.Look)) {
      // The look replaces everything, so the seed and the building, which belong to the model, are
      // saved and put back. An unknown look leaves the settings as they were.
      const int32_t Seed = S.Seed;
      const std::optional<FSurroundingsBuilding> Building = S.Building;
      S = Look->Settings;
      S.Seed = Seed;
      S.Building = Building;
    }
  if (O.bBuilding && !*O.bBuilding) S.Building.reset();
  if (O.Ground) S.Ground = *O.Ground;
  if (O.Pad) {
    // An empty choice removes the pad; an absent one never gets here and keeps the model's pad.
    S.Pad.reset();
    if (!O.Pad->empty()) S.Pad = FSurroundingsPad{*O.Pad, Catalogue.PadEdge, Catalogue.PadMargin};
  }
  const float G = std::clamp(O.ReachFactor, 0.5f, 1.5f), H = std::clamp(O.DensityFactor, 0.0f, 2.0f);
  // A reach of 0 stays 0 and so still means no cap.
  S.Reach *= G;
  for (FSurroundingsLayer& L : S.Layers) {
    L.Density = std::min(H * L.Density, 1.0f);
    // The inner edge is not scaled, so a shorter reach can empty a band: 1.5 to 2 at factor 0.5
    // becomes 1.5 to 1 and is erased below.
    L.BandTo *= G;
    // h x most keeps its single-precision rounding; the smaller of it and MaxPlants is taken in
    // double, since a float of 2147483647 rounds above what an int32 holds.
    const float Scaled = std::floor(H * static_cast<float>(L.Most) + 0.5f);
    // Rounds to the nearest whole plant: 10 at factor 0.25 is 2.5, plus 0.5 and floored gives 3.
    // MaxPlants limits the single layer here, not the sum of the layers.
    L.Most = static_cast<int32_t>(std::min<double>(Catalogue.MaxPlants, Scaled));
  }
  // Written as a negated "less than" so that a NaN edge also removes the layer.
  std::erase_if(S.Layers, [](const FSurroundingsLayer& L) { return L.Most < 1 || !(L.BandFrom < L.BandTo); });
  if (S.Ground.empty() && !S.Pad && S.Layers.empty() && !S.Building) return std::nullopt;
  return S;
}
