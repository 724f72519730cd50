/*
 * Answers questions about the configured servers, the product and the last sign-in from the
 * configuration, and keeps pictures as ready-made brushes for the widgets. The server queries
 * build on each other: CurrentServer reads the user's choice, ServerOrDefault resolves it through
 * FindServer, and FindServer searches the list that ListServers reads afresh. Brushes take a
 * premultiplied copy of a texture's pixels rather than referring to the texture. Init must run
 * before the platform client or the rest object can be had, and Shutdown releases both.
 */
#include "Shell/LumivaleGameInstance.h"

#include "Config/Config.h"
#include "Core/FileHelper.h"
#include "Flows/LumivalePictureDecoding.h"
#include "Paths/Paths.h"
#include "Scene/Texture2D.h"
#include "Slate/SlateBrush.h"
#include "Toolkit/LumivaleStyle.h"
#include "Core/Class.h"
#include "Core/Utf8.h"
#include "Shell/LumivaleLinks.h"
#include "Shell/LumivalePlatformClient.h"
#include "Shell/LumivaleSettingsSave.h"
#include "Viewing/LumivaleRest.h"
#include "Viewing/LumivaleWindowMemory.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/World.h"


namespace {
const FClassRegistrar<ULumivaleGameInstance, UGameInstance> Registrar("LumivaleGameInstance", "/Script/Lumivale");

const char* const Section = "Lumivale";
const char* const ProjectSettings = "/Script/EngineSettings.GeneralProjectSettings";
constexpr double KeychainWaitSeconds = 2.0;
constexpr float PictureCornerRadius = 6.0f;

// The texture's first level as the premultiplied pixels a brush draws.
std::shared_ptr<FSlateTexture> SlateTextureOf(const UTexture2D& Texture) {
  if (!Texture.HasValidMips()) return nullptr;
  const FTexture2DMipMap& Level = Texture.Mips.front();
  auto Result = std::make_shared<FSlateTexture>();
  Result->Width = Level.SizeX;
  Result->Height = Level.SizeY;
  Result->Pixels = Level.Pixels;
  // Bytes go four to a pixel with alpha last; an incomplete tail is left as it is. Adding 127
  // rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100, alpha
  // 255 keeps the colour and alpha 0 clears it.
  for (std::size_t I = 0; I + 3 < Result->Pixels.size(); I += 4) {
    const unsigned Alpha = Result->Pixels[I + 3];
    for (std::size_t C = 0; C < 3; ++C)
      Result->Pixels[I + C] = static_cast<uint8_t>((Result->Pixels[I + C] * Alpha + 127) / 255);
  }
  Result->Revision = Texture.GetRevision();
  return Result;
}

// Without valid mips the brush still comes back with its size, but with a null Texture.
std::shared_ptr<FSlateBrush> ImageBrushOf(const UTexture2D& Texture) {
  auto Brush = std::make_shared<FSlateBrush>();
  Brush->DrawAs = ESlateBrushDrawType::Image;
  Brush->ImageSize = FVector2D(Texture.GetSizeX(), Texture.GetSizeY());
  Brush->Texture = SlateTextureOf(Texture);
  return Brush;
}

std::string NormaliseAddress(const std::string& Text) {
  // Blanks go first, since one after the last slash would stop the loop: " test/ " becomes "test".
  // Text of nothing but slashes comes out empty.
  std::string Address = TrimBlanks(Text);
  while (!Address.empty() && Address.back() == '/') Address.pop_back();
  return Address;
}
}  // namespace

ULumivaleGameInstance::ULumivaleGameInstance() = default;
ULumivaleGameInstance::~ULumivaleGameInstance() = default;

ULumivalePlatform* ULumivaleGameInstance::GetPlatformClient() const {
#if LUMIVALE_HAS_PLATFORM_CLIENT
  // The cast holds because Init stores nothing but a ULumivalePlatform in PlatformClient.
  return static_cast<ULumivalePlatform*>(PlatformClient.get());
#else
  return nullptr;
#endif
}

void ULumivaleGameInstance::Init() {
  UGameInstance::Init();
  Rest = std::make_unique<FLumivaleRest>();
  FLumivaleStyle::Initialize();
#if LUMIVALE_HAS_PLATFORM_CLIENT
  auto Client = NewObject<ULumivalePlatform>(this);
  // Server and version are set before the client is published in PlatformClient, so
  // GetPlatformClient does not hand out an unconfigured one.
  Client->SetServer(CurrentServer());
  Client->SetAppVersion(GetVersion());
  PlatformClient = Client;
#endif
  StartLinkServer("");
}

void ULumivaleGameInstance::Shutdown() {
  FLumivaleSettings::StopWindowPlacementMemory();
#if LUMIVALE_HAS_PLATFORM_CLIENT
  WaitForKeychain(KeychainWaitSeconds);
#endif
  // The link server fills a queue that outlives it only while it runs: stop it before exit.
  StopLinkServer();
  FLumivaleStyle::Shutdown();
  Rest.reset();
  PlatformClient.reset();
  UGameInstance::Shutdown();
}

std::shared_ptr<FSlateBrush> ULumivaleGameInstance::MakeRoundedPictureBrush(const UTexture2D& Texture) {
  auto Brush = ImageBrushOf(Texture);
  // Replaces the plain image mode set by ImageBrushOf, which would draw square corners.
  Brush->DrawAs = ESlateBrushDrawType::RoundedBox;
  Brush->OutlineSettings.CornerRadii = FVector4(PictureCornerRadius, PictureCornerRadius, PictureCornerRadius, PictureCornerRadius);
  Brush->OutlineSettings.RoundingType = ESlateBrushRoundingType::FixedRadius;
  Brush->OutlineSettings.Width = 0;
  return Brush;
}

std::shared_ptr<FSlateBrush> ULumivaleGameInstance::CachePicture(const std::string& Key,
                                                                 const std::shared_ptr<UTexture2D>& Texture) {
  // Leaves before touching the maps, so a picture already kept under Key stays.
  if (!Texture) return nullptr;
  auto Brush = MakeRoundedPictureBrush(*Texture);
  // Both maps are written under the same key so that texture and brush stay a pair; a caller still
  // holding a replaced brush keeps that one alive.
  Pictures[Key] = Texture;
  PictureBrushes[Key] = Brush;
  return Brush;
}

std::shared_ptr<FSlateBrush> ULumivaleGameInstance::LoadBrandMark() {
  if (MarkBrush) return MarkBrush;
  const auto Bytes = FFileHelper::LoadFileToString(FPaths::Combine(FPaths::ProjectContentDir(), "Platform/Brand/mark.png"));
  MarkTexture = Bytes ? DecodePicture(std::vector<uint8_t>(Bytes->begin(), Bytes->end())) : nullptr;
  if (!MarkTexture) return nullptr;
  MarkBrush = ImageBrushOf(*MarkTexture);
  return MarkBrush;
}

std::vector<FServerEntry> ULumivaleGameInstance::ListServers() {
  // The order counts: ServerOrDefault falls back to the first entry, so with only development and
  // test configured an unknown text resolves to development.
  const std::pair<const char*, const char*> Pairs[] = {
      {"production", "Server"}, {"development", "DevelopmentServer"}, {"test", "TestServer"}};
  std::vector<FServerEntry> Servers;
  for (const auto& [Name, Key] : Pairs) {
    const auto Value = FConfigCache::Get().GetString(EConfigFile::Game, Section, Key);
    if (!Value) continue;
    std::string Url = NormaliseAddress(*Value);
    if (!Url.empty()) Servers.push_back({Name, std::move(Url)});
  }
  return Servers;
}

std::optional<FServerEntry> ULumivaleGameInstance::FindServer(const std::string& Text) {
  // Names go through the same cleaning as addresses, so "Production/" finds production.
  const std::string Wanted = NormaliseAddress(Text);
  if (Wanted.empty()) return std::nullopt;
  for (const auto& Entry : ListServers())
    if (EqualsIgnoreCaseAscii(Entry.Name, Wanted) || EqualsIgnoreCaseAscii(Entry.Url, Wanted)) return Entry;
  return std::nullopt;
}

bool ULumivaleGameInstance::IsKnownServer(const std::string& Text) { return FindServer(Text).has_value(); }

FServerEntry ULumivaleGameInstance::ServerOrDefault(const std::string& Text) {
  if (auto Found = FindServer(Text)) return *Found;
  const auto Servers = ListServers();
  if (!Servers.empty()) return Servers.front();
  return {"production", ""};
}

std::string ULumivaleGameInstance::CurrentServer() {
  // An unset choice becomes empty text, which FindServer turns down, so the default applies; the
  // same happens to a saved server that is no longer configured.
  const auto Chosen = FConfigCache::Get().GetString(EConfigFile::GameUserSettings, Section, "Server");
  return ServerOrDefault(Chosen.value_or("")).Url;
}

void ULumivaleGameInstance::SaveServerChoice(const std::string& Server) {
  auto& Config = FConfigCache::Get();
  // Stored as given, name or address, and resolved when CurrentServer reads it. The running
  // platform client is not told from here.
  Config.SetString(EConfigFile::GameUserSettings, Section, "Server", Server);
  JournalIfUnsaved(Config.Flush(EConfigFile::GameUserSettings), "server choice");
}

void ULumivaleGameInstance::SaveSignIn(const std::string& Server, const std::string& Email) {
  auto& Config = FConfigCache::Get();
  // Both values are set before the one flush, so they are written out together.
  Config.SetString(EConfigFile::GameUserSettings, Section, "Email", Email);
  Config.SetString(EConfigFile::GameUserSettings, Section, "Server", Server);
  JournalIfUnsaved(Config.Flush(EConfigFile::GameUserSettings), "e-mail and server of the sign-in");
}

std::string ULumivaleGameInstance::LoadLastEmail() {
  return FConfigCache::Get().GetString(EConfigFile::GameUserSettings, Section, "Email").value_or("");
}

std::string ULumivaleGameInstance::GetVersion() {
  return FConfigCache::Get().GetString(EConfigFile::Game, ProjectSettings, "ProjectVersion").value_or("");
}

std::string ULumivaleGameInstance::GetWebsite() {
  return FConfigCache::Get().GetString(EConfigFile::Game, Section, "Website").value_or("");
}

// Accepts an actor, a component or a world; a null context fails all three casts, as dynamic_cast
// of null gives null, and so ends in null.
ULumivaleGameInstance* GetLumivaleGameInstance(const UObject* WorldContext) {
  UWorld* World = nullptr;
  if (const auto* Actor = dynamic_cast<const AActor*>(WorldContext)) World = Actor->GetWorld();
  if (const auto* Component = dynamic_cast<const UActorComponent*>(WorldContext)) World = Component->GetWorld();
  if (const auto* AsWorld = dynamic_cast<const UWorld*>(WorldContext)) World = const_cast<UWorld*>(AsWorld);
  return World ? dynamic_cast<ULumivaleGameInstance*>(World->GetGameInstance()) : nullptr;
}
