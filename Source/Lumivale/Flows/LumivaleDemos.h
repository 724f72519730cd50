#pragma once
// The demos that come with the application ("Platform/demos.json"): each can be opened signed in
// or not, through the platform's configurator export.
#include <memory>
#include <string>
#include <vector>

#include "Json/Json.h"

struct FDemo {
  std::string Id;        // never empty: tile key and picture key
  std::string PluginId;  // never empty: the configurator the platform exports
  std::string Word;      // string-table key of the title
  std::string Picture;   // server path of the tile picture; may be empty
  std::string Page;      // web page path for "configureOnWeb"; may be empty
  bool PageLink = false;
  // Handed to the configurator export as "presentation"; shared between copies.
  std::shared_ptr<const FJsonValue> Presentation;
};

// Reads a demo list from a JSON file (safe for untrusted bytes): an array of objects; elements
// that are no object or lack "id" or "pluginId" are skipped, values of the wrong type count as
// missing. An unreadable file or one that is not an array gives no demos.
std::vector<FDemo> LoadDemos(const std::string& Path);

// The demo's title: the localised text of its word, each byte above 127 first read as "?".
std::string LocalWord(const FDemo& Demo);

// The demo list of "Platform/demos.json" in the content folder, read on the first call and kept
// for the run. Game thread only.
const std::vector<FDemo>& GetDemos();
