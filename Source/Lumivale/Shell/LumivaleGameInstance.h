#pragma once
// The application's game instance: from engine start to engine end it owns the platform client and
// the frame-rate resting object, starts the link server, and answers everything about the
// configured servers, the product version, the web site and the last e-mail used to sign in.
// Game thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Utf8.h"
#include "World/GameInstance.h"

class FLumivaleRest;
class ULumivalePlatform;
class UTexture2D;
struct FSlateBrush;

struct FServerEntry {
  std::string Name;  // "production", "development" or "test"
  std::string Url;   // trimmed, without trailing "/"
  bool operator==(const FServerEntry&) const = default;
};

class ULumivaleGameInstance : public UGameInstance {
 public:
  ULumivaleGameInstance();
  ~ULumivaleGameInstance() override;

  void Init() override;
  void Shutdown() override;

  // The configured servers, production, development, test; those without an address left out.
  // Read from the configuration at every call.
  static std::vector<FServerEntry> ListServers();
  // The entry whose name or address equals Text (normalised like an address), ignoring case.
  static std::optional<FServerEntry> FindServer(const std::string& Text);
  static bool IsKnownServer(const std::string& Text);
  // FindServer's entry, else the first listed, else "production" with an empty address.
  static FServerEntry ServerOrDefault(const std::string& Text);
  // The user's chosen server resolved like ServerOrDefault: its address.
  static std::string CurrentServer();
  static void SaveServerChoice(const std::string& Server);
  static void SaveSignIn(const std::string& Server, const std::string& Email);
  static std::string LoadLastEmail();
  static std::string GetVersion();
  static std::string GetWebsite();

  // A brush drawing Texture as a rounded box (corner radius 6, no outline) at its size, kept
  // with the texture under Key (ignoring case, replacing what was there). Null for a null texture.
  std::shared_ptr<FSlateBrush> CachePicture(const std::string& Key, const std::shared_ptr<UTexture2D>& Texture);
  // A brush drawing the texture at its own size with rounded corners (radius 6), holding its own
  // premultiplied copy of the pixels.
  static std::shared_ptr<FSlateBrush> MakeRoundedPictureBrush(const UTexture2D& Texture);
  // The brand mark ("Platform/Brand/mark.png" of the content folder) as an image brush, made once;
  // null while the picture cannot be had (the next call tries again).
  std::shared_ptr<FSlateBrush> LoadBrandMark();

  // The platform client (made in Init); null before Init and after Shutdown, or in a build
  // without the platform client.
  ULumivalePlatform* GetPlatformClient() const;
  FLumivaleRest* GetRest() const { return Rest.get(); }

 private:
  std::shared_ptr<UObject> PlatformClient;
  std::unique_ptr<FLumivaleRest> Rest;
  std::map<std::string, std::shared_ptr<UTexture2D>, FCaseInsensitiveLess> Pictures;
  std::map<std::string, std::shared_ptr<FSlateBrush>, FCaseInsensitiveLess> PictureBrushes;
  std::shared_ptr<UTexture2D> MarkTexture;
  std::shared_ptr<FSlateBrush> MarkBrush;
};

// The world's game instance when it is the application's own; null otherwise.
ULumivaleGameInstance* GetLumivaleGameInstance(const UObject* WorldContext);
