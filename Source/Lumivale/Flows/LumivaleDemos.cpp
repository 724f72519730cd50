/*
 * Turns a JSON array into a list of demos. LoadDemos parses the file, has ReadDemo fill one entry
 * per object and keeps those with both ids, in file order; GetDemos does this once for the content
 * folder. Titles are looked up later, by LocalWord.
 */
#include "Flows/LumivaleDemos.h"

#include "Core/FileHelper.h"
#include "Json/Json.h"
#include "Paths/Paths.h"
#include "Shell/LumivaleStrings.h"

namespace {
// A text member, or empty when it is missing or not a text.
std::string TextMember(const FJsonValue& Object, const char* Name) { return FJson::GetString(Object, Name).value_or(std::string()); }

FDemo ReadDemo(const FJsonValue& Object) {
  FDemo Demo;
  Demo.Id = TextMember(Object, "id");
  Demo.PluginId = TextMember(Object, "pluginId");
  Demo.Word = TextMember(Object, "word");
  Demo.Picture = TextMember(Object, "picture");
  Demo.Page = TextMember(Object, "page");
  Demo.PageLink = FJson::GetBool(Object, "pageLink").value_or(false);
  const FJsonValue* Presentation = FJson::GetObject(Object, "presentation");
  // An empty object counts as none. The value is copied because the parsed document ends with
  // LoadDemos.
  if (Presentation && !Presentation->empty()) Demo.Presentation = std::make_shared<const FJsonValue>(*Presentation);
  return Demo;
}
}  // namespace

std::vector<FDemo> LoadDemos(const std::string& Path) {
  std::vector<FDemo> Demos;
  const std::optional<std::string> Text = FFileHelper::LoadFileToString(Path);
  if (!Text) return Demos;
  const std::optional<FJsonValue> Root = FJson::Parse(*Text);
  if (!Root || !Root->is_array()) return Demos;
  for (const FJsonValue& Element : *Root) {
    if (!Element.is_object()) continue;
    FDemo Demo = ReadDemo(Element);
    if (Demo.Id.empty() || Demo.PluginId.empty()) continue;
    Demos.push_back(std::move(Demo));
  }
  return Demos;
}

const std::vector<FDemo>& GetDemos() {
  // A file that cannot be read at the first call leaves the list empty for the whole run.
  static const std::vector<FDemo> Demos = LoadDemos(FPaths::Combine(FPaths::ProjectContentDir(), "Platform/demos.json"));
  return Demos;
}

std::string LocalWord(const FDemo& Demo) {
  std::string Key = Demo.Word;
  for (char& C : Key) {
    if (static_cast<unsigned char>(C) > 127) C = '?';
  }
  return LocalText(Key);
}
