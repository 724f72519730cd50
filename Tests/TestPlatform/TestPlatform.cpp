#include "TestPlatform.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "PngBuilder.h"
#include "TestEventStreams.h"

using nlohmann::json;
using FClock = std::chrono::steady_clock;

namespace {

// The one redirect address /connect accepts. The comparison is exact, so a different path or an
// added query makes the sign-in request invalid.
const char* const RedirectUri = "korvix-lumivale://signed-in";

// What an access or refresh token stands for; the token text itself is the map key. A token is
// honoured only while its DeviceId is in ActiveDevices, so removing the device disables its tokens
// without searching the maps.
struct FToken {
  int64_t UserId = 0;
  int64_t DeviceId = 0;
  FClock::time_point Expires;
};

// A sign-in page that was shown but not yet answered. It keeps what the client sent to /connect,
// so the approve step takes the challenge, state and redirect from here and not from the posted
// form.
struct FAuthRequest {
  std::string Challenge;
  std::string State;
  std::string Redirect;
};

// An authorization code waiting to be exchanged. Challenge and Redirect are copied from the
// sign-in request, and the token route compares them with what the client sends there.
struct FAuthCode {
  int64_t UserId = 0;
  std::string Challenge;
  std::string Redirect;
  // Used codes stay in the map with this flag set, so a second exchange is refused just as an
  // unknown code is.
  bool bUsed = false;
};

// A file under /files/, either held in memory or computed byte by byte from its index. Bytes stays
// null for a generated file, so its size must come from GeneratedSize. Copies share the same
// buffer, which lets a download go on after the map entry is replaced.
struct FServedFile {
  std::shared_ptr<const std::vector<uint8_t>> Bytes;
  uint64_t GeneratedSize = 0;
  bool bGenerated = false;
  uint64_t Size() const { return bGenerated ? GeneratedSize : Bytes->size(); }
};

// Gives two hex digits per random byte, so RandomHex(24) is a text of 48 characters. Pair has room
// for the two digits and the terminator snprintf writes.
std::string RandomHex(size_t Bytes) {
  std::vector<unsigned char> Raw(Bytes);
  RAND_bytes(Raw.data(), static_cast<int>(Raw.size()));
  std::string Out;
  char Pair[3];
  for (const unsigned char B : Raw) {
    std::snprintf(Pair, sizeof Pair, "%02x", B);
    Out += Pair;
  }
  return Out;
}

// The S256 challenge of a verifier, computed here independently of the client's own code.
std::string ChallengeOf(const std::string& Verifier) {
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Length = 0;
  EVP_Digest(Verifier.data(), Verifier.size(), Digest, &Length, EVP_sha256(), nullptr);
  // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
  // terminating zero. For the 32-byte digest that is 11 * 4 + 1 = 45 bytes of room, of which 44
  // are text; the resize below drops the zero.
  std::string Base64(((Length + 2) / 3) * 4 + 1, '\0');
  const int Written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(Base64.data()), Digest, static_cast<int>(Length));
  Base64.resize(static_cast<size_t>(Written));
  // Changes to the URL-safe alphabet, and the next step strips the padding. The 44 characters of a
  // SHA-256 digest end in one '=', so the result has 43, the length /connect demands of a
  // challenge.
  for (char& C : Base64) C = C == '+' ? '-' : C == '/' ? '_' : C;
  while (!Base64.empty() && Base64.back() == '=') Base64.pop_back();
  return Base64;
}

// Keeps letters, digits and - _ . ~ and writes the other bytes as %XX, so "a b" becomes "a%20b".
// UTF-8 text is encoded byte by byte, which lets titles travel in a header. The unsigned loop
// variable matters: isalnum must not be given a negative value.
std::string PercentEncode(const std::string& Text) {
  std::string Out;
  char Hex[4];
  for (const unsigned char C : Text) {
    if (std::isalnum(C) || C == '-' || C == '_' || C == '.' || C == '~') {
      Out += static_cast<char>(C);
    } else {
      std::snprintf(Hex, sizeof Hex, "%%%02X", C);
      Out += Hex;
    }
  }
  return Out;
}

// Searching backwards from position 0 can match at the start alone, so the rest of a long text is
// not scanned. An empty prefix matches every text, which lets a fault or a filter without a path
// apply to all paths.
bool StartsWith(const std::string& Text, const std::string& Prefix) { return Text.rfind(Prefix, 0) == 0; }

void AnswerJson(httplib::Response& Res, int Status, const json& Body) {
  Res.status = Status;
  Res.set_content(Body.dump(), "application/json");
}

void AnswerMessage(httplib::Response& Res, int Status, const std::string& Message) {
  AnswerJson(Res, Status, {{"message", Message}});
}

// The user as clients may see it, used by the token answers and by /api/users/me. The password in
// FSampleUser is left out on purpose of this shape; add new fields here with that in mind.
json UserJson(const FSampleUser& User) {
  return {{"id", User.Id}, {"email", User.Email}, {"firstname", User.FirstName}, {"lastname", User.LastName},
          {"language", User.Language}};
}

}  // namespace

// State and handlers behind the public class. Unless a member is atomic, set before the server
// thread starts or has its own lock, it is read and written under Mutex. Mutex is not recursive,
// so a handler must release it before calling a helper that locks, such as Authorize, IssueTokens
// or VersionOf.
struct FTestPlatform::FImpl {
  httplib::Server Server;
  std::thread Thread;
  // Atomic because the sleeping and body-sending loops poll it without taking Mutex.
  std::atomic<bool> bStopping{false};
  // Points at the sample data inside the owning FTestPlatform. Handlers read it without a lock, so
  // it must stay unchanged while the server runs.
  const FSampleData* Data = nullptr;
  std::string BaseUrl;

  mutable std::mutex Mutex;
  // Signalled when a request is recorded, when a request becomes held or leaves its hold, on
  // release and on stop. Waiters therefore recheck their own condition after each wake.
  mutable std::condition_variable Changed;
  std::map<std::string, FToken> AccessTokens;
  std::map<std::string, FToken> RefreshTokens;
  // Devices that are signed in. Both Authorize and the refresh grant check it, which makes removal
  // from this set a full sign-out of the device.
  std::set<int64_t> ActiveDevices;
  int64_t NextDeviceId = 5001;
  double AccessLifetimeSeconds = 3600;
  std::map<std::string, FAuthRequest> AuthRequests;
  std::map<std::string, FAuthCode> Codes;
  std::map<std::string, std::string> Versions;
  std::map<std::string, std::map<std::string, json>> ExtrasOf;  // by model key, then extra name
  std::map<std::string, int64_t> Links;
  std::map<std::string, FServedFile> Files;
  // Tried in the order they were added. Spent faults stay in the list with Times at 0 and are
  // passed over until ClearFaults.
  std::vector<FTestFault> Faults;
  std::vector<std::string> HoldPrefixes;
  // Held requests take numbers in order of arrival, and those with a number below ReleasedBelow
  // may go on. ReleasedBelow is kept at or below NextTicket, so a release cannot be saved up for a
  // request that has not arrived yet.
  uint64_t NextTicket = 0;
  uint64_t ReleasedBelow = 0;
  int HeldNow = 0;
  std::vector<FRecordedRequest> Requests;
  // An upload in progress. The length of Received is the offset at which the next chunk must
  // start, and the upload can be finished once it equals Size.
  struct FUploadSession {
    std::string Name;
    int64_t ParentId = 0;
    uint64_t Size = 0;
    std::string Received;
  };
  std::vector<FTestDriveItem> DriveItems;
  int64_t NextDriveId = 7001;
  std::map<std::string, FUploadSession> Uploads;
  int NextUploadNumber = 1;
  // Ids of resources that have been given READ. The user is not part of the key, so a second grant
  // for the same resource is a conflict whichever user it names.
  std::set<int64_t> ReadPermissions;
  std::atomic<bool> bExportsCarryLogo{false};
  std::map<std::string, json> SceneExtras;  // by model key, under Mutex
  FTestEventStreams Streams;
  // Links whose model counts as deleted. They are checked before Links, so such a link answers 410
  // even while it is still mapped to a model.
  std::set<std::string> GoneLinks;
  // The status sent when the client already has the current version. Tests can change it to see
  // how a client copes with another answer.
  int UnchangedStatus = 304;
  std::string StatusBody = R"({"update":"none","latest":"1.0.0"})";
  // Holds the OpenSSL key with EVP_PKEY_free as its deleter, given in the constructor. A
  // shared_ptr keeps the deleter at run time, so the key type can stay incomplete here.
  std::shared_ptr<struct evp_pkey_st> SigningKey;

  using FHandler = std::function<void(const httplib::Request&, httplib::Response&, const FTestFault*)>;

  void Route(const char* Method, const std::string& Pattern, FHandler Handler);
  void Record(const httplib::Request& Req);
  void HoldIfAsked(const std::string& Path);
  std::optional<FTestFault> TakeFault(const std::string& Method, const std::string& Path);
  bool SleepUnlessStopping(double Seconds) const;
  // A hostile answer: Fault.Bytes of filler, declared or chunked.
  void ServeFlood(httplib::Response& Res, const FTestFault& Fault);
  void ServeBody(httplib::Response& Res, std::shared_ptr<const std::vector<uint8_t>> Bytes, uint64_t GeneratedSize,
                 const std::string& ContentType, const FTestFault* Fault);
  const FSampleUser* FindUser(int64_t Id) const;
  const FSampleUser* Authorize(const httplib::Request& Req, httplib::Response& Res);
  json IssueTokens(const FSampleUser& User, int64_t DeviceId);
  std::string VersionOf(const std::string& Key);
  std::shared_ptr<const std::vector<uint8_t>> ExportOf(const FGlbModel& Shape, const json& Source, const std::string& Version,
                                                       const std::string& Key) const;
  std::map<std::string, std::string> BuildingRequests;  // by model key: the "building" JSON text, empty = none
  void InstallRoutes();
  void InstallUploadRoutes();
  bool AuthorizeOrganization(const httplib::Request& Req, httplib::Response& Res);
  void InstallEventRoutes();
  int64_t ModelOfLink(const std::string& Link);
  bool IsGone(const std::string& Link);
  int UnchangedAnswer();
};

// Copies the request before it is held or given a fault, so tests also see requests that end in an
// injected error. Header names are lowered because HTTP ignores their case; when a header is
// repeated, the later value replaces the earlier one. The copy is built before the lock is taken,
// to keep the lock short.
void FTestPlatform::FImpl::Record(const httplib::Request& Req) {
  FRecordedRequest R;
  R.Method = Req.method;
  R.Path = Req.path;
  R.Target = Req.target;
  for (const auto& [Name, Value] : Req.headers) {
    std::string Lower = Name;
    std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return std::tolower(C); });
    R.Headers[Lower] = Value;
  }
  R.Body = Req.body;
  std::lock_guard Lock(Mutex);
  Requests.push_back(std::move(R));
  Changed.notify_all();
}

// Parks the calling server thread while the path matches a hold prefix. With tickets 0, 1 and 2
// waiting and ReleasedBelow at 0, ReleaseHeld(2) raises it to 2, so 0 and 1 go on and 2 stays. The
// prefixes are looked at once, on arrival: clearing them does not free a parked request, raising
// ReleasedBelow does.
void FTestPlatform::FImpl::HoldIfAsked(const std::string& Path) {
  std::unique_lock Lock(Mutex);
  const bool bHeld = std::any_of(HoldPrefixes.begin(), HoldPrefixes.end(),
                                 [&](const std::string& Prefix) { return StartsWith(Path, Prefix); });
  if (!bHeld) return;
  const uint64_t Ticket = NextTicket++;
  ++HeldNow;
  Changed.notify_all();
  // Waiting gives up Mutex, so other requests and the test thread can work meanwhile. Stopping
  // must also end the wait, or Stop would hang on joining the server thread.
  Changed.wait(Lock, [&] { return Ticket < ReleasedBelow || bStopping.load(); });
  --HeldNow;
  Changed.notify_all();
}

// Finds the fault this request meets and returns a copy, so later changes to the list cannot touch
// it. A negative Times never runs out. With Skip 2 and Times 1, two matching requests pass, the
// third gets the fault and later ones pass again.
std::optional<FTestFault> FTestPlatform::FImpl::TakeFault(const std::string& Method, const std::string& Path) {
  std::lock_guard Lock(Mutex);
  for (FTestFault& Fault : Faults) {
    if (Fault.Times == 0) continue;
    if (!Fault.Method.empty() && Fault.Method != Method) continue;
    if (!StartsWith(Path, Fault.PathPrefix)) continue;
    // A skipping fault counts the request and the search goes on, so one request can lower Skip on
    // several faults and still meet a later one.
    if (Fault.Skip > 0) {
      --Fault.Skip;
      continue;
    }
    if (Fault.Times > 0) --Fault.Times;
    return Fault;
  }
  return std::nullopt;
}

// Sleeps in steps of 10 ms, so a delay of many seconds ends soon after Stop sets the flag. Returns
// false if stopping cut it short, true if the full time passed.
bool FTestPlatform::FImpl::SleepUnlessStopping(double Seconds) const {
  const auto End = FClock::now() + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Seconds));
  while (FClock::now() < End) {
    if (bStopping.load()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Wraps a handler in the steps common to the routes. Recording comes before holding, so a test can
// see a request that is still parked. The fault is taken after the hold, so one added while the
// request waits still applies to it. A method other than the four listed at the end registers
// nothing.
void FTestPlatform::FImpl::Route(const char* Method, const std::string& Pattern, FHandler Handler) {
  auto Wrapped = [this, Handler = std::move(Handler)](const httplib::Request& Req, httplib::Response& Res) {
    Record(Req);
    HoldIfAsked(Req.path);
    const std::optional<FTestFault> Fault = TakeFault(Req.method, Req.path);
    // Status and flood faults answer in place of the handler, so the request changes no tokens,
    // uploads or other state and is not checked for a session.
    if (Fault && Fault->Kind == ETestFaultKind::Status) {
      Res.status = Fault->Status;
      if (!Fault->Body.empty()) Res.set_content(Fault->Body, "application/json");
      return;
    }
    if (Fault && Fault->Kind == ETestFaultKind::Flood) {
      ServeFlood(Res, *Fault);
      return;
    }
    // A delay comes before the handler, which then sees the state as it is after the wait.
    if (Fault && Fault->Kind == ETestFaultKind::Delay) SleepUnlessStopping(Fault->Seconds);
    const bool bBodyFault =
        Fault && (Fault->Kind == ETestFaultKind::DropAfterBytes || Fault->Kind == ETestFaultKind::StallAfterBytes);
    // Body faults are left to the handler, because it knows the body to cut. The pointer refers to
    // a local of this wrapper and dies when the call returns; code that runs later, such as a
    // content provider, needs its own copy. A handler that ignores the argument answers normally,
    // though the fault has been used up.
    Handler(Req, Res, bBodyFault ? &*Fault : nullptr);
  };
  const std::string Verb = Method;
  if (Verb == "GET") Server.Get(Pattern, Wrapped);
  if (Verb == "POST") Server.Post(Pattern, Wrapped);
  if (Verb == "PUT") Server.Put(Pattern, Wrapped);
  if (Verb == "DELETE") Server.Delete(Pattern, Wrapped);
}

// Sends Fault.Bytes of spaces from one shared buffer, so a huge answer costs little memory. For
// 600 KiB the pieces are 256, 256 and 88 KiB. Declared answers carry a content length; undeclared
// ones are chunked, so the client cannot tell the size beforehand.
void FTestPlatform::FImpl::ServeFlood(httplib::Response& Res, const FTestFault& Fault) {
  Res.status = Fault.Status;
  const uint64_t Total = Fault.Bytes;
  // The count is shared because the provider runs after this method has returned and its lambda
  // may be copied; the copies must continue one count.
  auto Sent = std::make_shared<uint64_t>(0);
  const auto Provide = [this, Total, Sent](httplib::DataSink& Sink) {
    static const std::vector<char> Filler(256 * 1024, ' ');
    if (*Sent >= Total) return false;
    const size_t Chunk = static_cast<size_t>(std::min<uint64_t>(Filler.size(), Total - *Sent));
    if (!Sink.write(Filler.data(), Chunk)) return false;
    *Sent += Chunk;
    return !bStopping.load();
  };
  if (Fault.bUndeclared) {
    Res.set_chunked_content_provider("application/octet-stream", [Provide, Sent, Total](size_t, httplib::DataSink& Sink) {
      // A chunked answer has no length to end it, so Sink.done() has to send the closing chunk.
      // Returning false here would break the connection and look like a failed transfer.
      if (*Sent >= Total) {
        Sink.done();
        return true;
      }
      return Provide(Sink);
    });
  } else {
    Res.set_content_provider(static_cast<size_t>(Total), "application/octet-stream",
                             [Provide](size_t, size_t, httplib::DataSink& Sink) { return Provide(Sink); });
  }
}

// Sends either Bytes or, when that is null, GeneratedSize computed bytes. Small bodies without a
// fault are handed over whole; from 1 MiB up, for generated files and under a fault, the body goes
// out in pieces of at most 256 KiB.
void FTestPlatform::FImpl::ServeBody(httplib::Response& Res, std::shared_ptr<const std::vector<uint8_t>> Bytes,
                                     uint64_t GeneratedSize, const std::string& ContentType, const FTestFault* Fault) {
  const uint64_t Size = Bytes ? Bytes->size() : GeneratedSize;
  if (!Fault && Bytes && Size < (1u << 20)) {
    Res.set_content(reinterpret_cast<const char*>(Bytes->data()), Bytes->size(), ContentType);
    return;
  }
  // The provider runs after the route's wrapper has returned, when Fault no longer points at
  // anything valid, so the fault is copied. Bytes is captured as a shared pointer for the same
  // reason.
  const std::optional<FTestFault> Copy = Fault ? std::optional<FTestFault>(*Fault) : std::nullopt;
  auto Sent = std::make_shared<uint64_t>(0);
  Res.set_content_provider(
      static_cast<size_t>(Size), ContentType,
      [this, Bytes, Copy, Sent](size_t Offset, size_t Length, httplib::DataSink& Sink) {
        size_t Chunk = std::min<size_t>(Length, 256 * 1024);
        if (Copy) {
          // Sent counts the bytes of this answer, while Offset is the position in the file. A drop
          // after 1000 bytes on a range starting at 5000 therefore sends bytes 5000 to 5999. A
          // body that ends before the limit is sent complete and the fault does not show.
          if (*Sent >= Copy->Bytes) {
            if (Copy->Kind == ETestFaultKind::StallAfterBytes) SleepUnlessStopping(Copy->Seconds);
            return false;  // closes the connection with the body unfinished
          }
          // Trims the last piece so that the cut falls exactly at the limit, not at the end of a
          // 256 KiB piece.
          Chunk = std::min<size_t>(Chunk, Copy->Bytes - *Sent);
        }
        if (Bytes) {
          Sink.write(reinterpret_cast<const char*>(Bytes->data()) + Offset, Chunk);
        } else {
          // One buffer per server thread, reused between pieces. It is filled from the absolute
          // offset, so a resumed download gets the same bytes as a full one.
          thread_local std::vector<char> Buffer;
          Buffer.resize(Chunk);
          for (size_t i = 0; i < Chunk; ++i) Buffer[i] = static_cast<char>(FTestPlatform::GeneratedFileByte(Offset + i));
          Sink.write(Buffer.data(), Chunk);
        }
        *Sent += Chunk;
        return !bStopping.load();
      });
}

const FSampleUser* FTestPlatform::FImpl::FindUser(int64_t Id) const {
  for (const FSampleUser& User : Data->Users)
    if (User.Id == Id) return &User;
  return nullptr;
}

// Returns the signed-in user, or null after writing the 401 itself; callers then just return. The
// token must be known, unexpired and belong to an active device. It takes Mutex, so call it before
// locking. The result points into the sample data and is not a copy.
const FSampleUser* FTestPlatform::FImpl::Authorize(const httplib::Request& Req, httplib::Response& Res) {
  const std::string Header = Req.get_header_value("Authorization");
  if (StartsWith(Header, "Bearer ")) {
    std::lock_guard Lock(Mutex);
    const auto It = AccessTokens.find(Header.substr(7));
    if (It != AccessTokens.end() && It->second.Expires > FClock::now() && ActiveDevices.count(It->second.DeviceId))
      return FindUser(It->second.UserId);
  }
  AnswerMessage(Res, 401, "Unauthenticated.");
  return nullptr;
}

// Makes a new token pair and marks the device active. It takes Mutex itself, which is why callers
// fetch the device id in a block of their own first. Earlier access tokens of the device stay
// valid until they expire.
json FTestPlatform::FImpl::IssueTokens(const FSampleUser& User, int64_t DeviceId) {
  const std::string Access = RandomHex(24);
  const std::string Refresh = RandomHex(24);
  {
    std::lock_guard Lock(Mutex);
    const auto Lifetime = std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(AccessLifetimeSeconds));
    AccessTokens[Access] = {User.Id, DeviceId, FClock::now() + Lifetime};
    // Refresh tokens have no time limit here; they end by being used, by RevokeRefreshTokens or by
    // removal of their device.
    RefreshTokens[Refresh] = {User.Id, DeviceId, FClock::time_point::max()};
    ActiveDevices.insert(DeviceId);
  }
  return {{"access_token", Access},  {"refresh_token", Refresh},     {"token_type", "Bearer"},
          {"expires_in", 3600},      {"device_id", DeviceId},        {"user", UserJson(User)}};
}

// A model without a set version is at "1". Keys are the model id as text, or the plugin id for a
// demo.
std::string FTestPlatform::FImpl::VersionOf(const std::string& Key) {
  std::lock_guard Lock(Mutex);
  const auto It = Versions.find(Key);
  return It == Versions.end() ? "1" : It->second;
}

// Builds the GLB anew for each request, with extras laid on in a fixed order: the shape's own,
// ExtrasOf, the building request, SceneExtras, then the follow and logo entries. A later layer
// replaces an earlier one of the same name. The shape is copied first, as the sample data is
// shared by the server threads.
std::shared_ptr<const std::vector<uint8_t>> FTestPlatform::FImpl::ExportOf(const FGlbModel& Shape, const json& Source,
                                                                           const std::string& Version, const std::string& Key) const {
  FGlbModel Model = Shape;
  // The model's own scene extras (an interior's "korvix_indoors") stay beside the follow extra.
  json Extras = Shape.SceneExtrasJson.empty() ? json::object() : json::parse(Shape.SceneExtrasJson, nullptr, false);
  // Parsing without exceptions gives a discarded value for bad text, and that is not an object.
  // Starting from an empty object keeps the named assignments below valid.
  if (!Extras.is_object()) Extras = json::object();
  {
    std::lock_guard Lock(Mutex);
    if (const auto It = ExtrasOf.find(Key); It != ExtrasOf.end())
      for (const auto& [Name, Value] : It->second) Extras[Name] = Value;
    if (const auto It = BuildingRequests.find(Key); It != BuildingRequests.end()) {
      // The building entry needs an object around it, so a missing or unsuitable surroundings
      // value is replaced by a minimal one. Existing surroundings keep their other entries.
      if (!Extras.contains("korvix_surroundings") || !Extras["korvix_surroundings"].is_object())
        Extras["korvix_surroundings"] = {{"version", 1}};
      const json Building = json::parse(It->second, nullptr, false);
      // Text that is not a JSON object, such as "none" or an empty text, removes the building
      // instead of setting it. That also clears a building that came with the model's own extras.
      if (Building.is_object()) Extras["korvix_surroundings"]["building"] = Building;
      else Extras["korvix_surroundings"].erase("building");
    }
    if (const auto It = SceneExtras.find(Key); It != SceneExtras.end())
      for (const auto& [Name, Value] : It->second.items()) Extras[Name] = Value;
  }
  Extras["korvix_follow"] = {{"source", Source}, {"version", Version}};
  if (bExportsCarryLogo.load())
    Extras["korvix_picture_logo"] = {
        {"logo_url", BaseUrl + "/api/organizations/42/logo"},
        {"look", {{"width_share", 0.2}, {"max_height_share", 0.1}, {"margin_share", 0.02}, {"opacity", 1.0}, {"logo_tone", "own"}}}};
  Model.SceneExtrasJson = Extras.dump();
  return std::make_shared<const std::vector<uint8_t>>(BuildGlb(Model));
}

void FTestPlatform::FImpl::InstallRoutes() {
  // Takes three kinds of grant: password, authorization code and refresh token. Password and code
  // sign-ins open a new device, while a refresh keeps the old device id. Locked blocks are kept
  // small because IssueTokens locks Mutex again.
  Route("POST", "/api/auth/token", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    const json Body = json::parse(Req.body, nullptr, false);
    if (!Body.is_object() || !Body.contains("grant_type")) return AnswerMessage(Res, 400, "The grant type is missing.");
    const std::string Grant = Body.value("grant_type", "");
    if (Grant == "password") {
      for (const FSampleUser& User : Data->Users) {
        if (User.Email == Body.value("username", "") && User.Password == Body.value("password", "")) {
          int64_t Device = 0;
          {
            std::lock_guard Lock(Mutex);
            Device = NextDeviceId++;
          }
          return AnswerJson(Res, 200, IssueTokens(User, Device));
        }
      }
      return AnswerMessage(Res, 401, "The e-mail address or the password is not right.");
    }
    if (Grant == "authorization_code") {
      FAuthCode Code;
      {
        std::lock_guard Lock(Mutex);
        const auto It = Codes.find(Body.value("code", ""));
        if (It == Codes.end() || It->second.bUsed) return AnswerMessage(Res, 400, "invalid_grant");
        It->second.bUsed = true;  // single use, also when the exchange below fails
        Code = It->second;
      }
      if (Body.value("client_id", "") != "lumivale" || Body.value("redirect_uri", "") != Code.Redirect)
        return AnswerMessage(Res, 400, "invalid_client");
      // The client proves it began this sign-in: hashing its verifier must give the challenge
      // stored at /connect. The code is already marked used, so a wrong verifier means starting
      // the sign-in over.
      if (ChallengeOf(Body.value("code_verifier", "")) != Code.Challenge)
        return AnswerMessage(Res, 400, "The code verifier does not match.");
      int64_t Device = 0;
      {
        std::lock_guard Lock(Mutex);
        Device = NextDeviceId++;
      }
      // The user id was stored from an entry of the sample users when the code was made, so
      // FindUser finds it and the result can be dereferenced.
      return AnswerJson(Res, 200, IssueTokens(*FindUser(Code.UserId), Device));
    }
    if (Grant == "refresh_token") {
      FToken Old;
      {
        std::lock_guard Lock(Mutex);
        const auto It = RefreshTokens.find(Body.value("refresh_token", ""));
        // Checked before the token is erased. A token of a removed device is refused and left in
        // the map, where it has no effect.
        if (It == RefreshTokens.end() || !ActiveDevices.count(It->second.DeviceId))
          return AnswerMessage(Res, 401, "The refresh token is not valid.");
        Old = It->second;
        RefreshTokens.erase(It);  // rotation: a refresh token works once
      }
      return AnswerJson(Res, 200, IssueTokens(*FindUser(Old.UserId), Old.DeviceId));
    }
    AnswerMessage(Res, 400, "unsupported_grant_type");
  });

  Route("GET", "/api/users/me", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    if (const FSampleUser* User = Authorize(Req, Res)) AnswerJson(Res, 200, UserJson(*User));
  });

  Route("GET", "/api/users/me/organizations",
        [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
          const FSampleUser* User = Authorize(Req, Res);
          if (!User) return;
          json List = json::array();
          for (const FSampleOrganization& Org : Data->Organizations)
            if (std::count(User->Organizations.begin(), User->Organizations.end(), Org.Id))
              List.push_back({{"id", Org.Id}, {"name", Org.Name}});
          AnswerJson(Res, 200, {{"data", List}});
        });

  Route("DELETE", R"(/api/auth/devices/(\d+))",
        [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
          if (!Authorize(Req, Res)) return;
          std::lock_guard Lock(Mutex);
          // Erasing the id shuts out the device's access and refresh tokens at once. An unknown id
          // also gets 204, so repeating the call does no harm.
          ActiveDevices.erase(std::stoll(Req.matches[1]));
          Res.status = 204;
        });

  Route("GET", "/api/drive", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    if (!Authorize(Req, Res)) return;
    if (Req.get_header_value("X-Org-Id") != "42") return AnswerMessage(Res, 403, "Choose an organisation first.");
    if (Req.get_param_value("type") != "3" || Req.get_param_value("list") != "true")
      return AnswerMessage(Res, 400, "Unknown listing.");
    json Children = json::array();
    for (const FSampleModel& Model : Data->Models)
      Children.push_back({{"id", Model.Id}, {"name", Model.Name}, {"updated", Model.Updated}, {"type", 3}});
    AnswerJson(Res, 200, {{"id", 1}, {"name", "Drive"}, {"children", Children}});
  });

  // Captured by value below, because the handlers outlive this method and its locals.
  const uint8_t Light[3] = {236, 232, 224};
  Route("GET", R"(/api/drive/(\d+)/preview)",
        [this, Light](const httplib::Request& Req, httplib::Response& Res, const FTestFault* Fault) {
          if (!Authorize(Req, Res)) return;
          const int64_t Id = std::stoll(Req.matches[1]);
          for (const FSampleModel& Model : Data->Models) {
            if (Model.Id != Id) continue;
            // Colour parts are taken as 0 to 1 and cut to whole bytes: 1.0 gives 255, 0.5 gives
            // 127. A part outside that range would not fit the byte.
            const uint8_t Tint[3] = {static_cast<uint8_t>(Model.Shape.BaseColor[0] * 255),
                                     static_cast<uint8_t>(Model.Shape.BaseColor[1] * 255),
                                     static_cast<uint8_t>(Model.Shape.BaseColor[2] * 255)};
            return ServeBody(Res, std::make_shared<const std::vector<uint8_t>>(BuildPng(320, 180, Tint, Light)), 0,
                             "image/png", Fault);
          }
          AnswerMessage(Res, 404, "No such file.");
        });

  Route("GET", R"(/api/native-apps/lumivale/demos/([A-Za-z0-9_-]+)/picture)",
        [this, Light](const httplib::Request& Req, httplib::Response& Res, const FTestFault* Fault) {
          for (const FSampleDemo& Demo : Data->Demos) {
            if (Demo.Id != Req.matches[1]) continue;
            const uint8_t Tint[3] = {static_cast<uint8_t>(Demo.Shape.BaseColor[0] * 200), 120, 90};
            return ServeBody(Res, std::make_shared<const std::vector<uint8_t>>(BuildPng(320, 180, Tint, Light)), 0,
                             "image/png", Fault);
          }
          AnswerMessage(Res, 404, "No such demo.");
        });

  Route("GET", R"(/api/organizations/(\d+)/logo)",
        [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault* Fault) {
          if (Req.matches[1] != "42") return AnswerMessage(Res, 404, "No such organisation.");
          const uint8_t Ink[3] = {20, 40, 90};
          const uint8_t Paper[3] = {255, 255, 255};
          ServeBody(Res, std::make_shared<const std::vector<uint8_t>>(BuildPng(128, 48, Ink, Paper)), 0, "image/png",
                    Fault);
        });

  Route("GET", "/api/native-apps/lumivale/status", [this](const httplib::Request&, httplib::Response& Res, const FTestFault*) {
    std::lock_guard Lock(Mutex);
    Res.status = 200;
    Res.set_content(StatusBody, "application/json");
  });

  // Problem reports and other messages; each is recorded with the other requests.
  Route("POST", "/api/contact/submit", [](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    const json Body = json::parse(Req.body, nullptr, false);
    if (!Body.is_object()) return AnswerMessage(Res, 422, "The message is not a JSON object.");
    AnswerJson(Res, 201, {{"received", true}});
  });

  Route("POST", "/api/3d/export", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault* Fault) {
    const json Body = json::parse(Req.body, nullptr, false);
    // The demos' configurators are open to everyone: signed out, they export without a token.
    const bool bPublicDemo = Body.is_object() && Body.contains("source") && Body["source"].is_object() &&
                             Body["source"].value("kind", "") == "configurator" && !Req.has_header("Authorization");
    if (!bPublicDemo) {
      if (!Authorize(Req, Res)) return;
      if (Req.get_header_value("X-Org-Id") != "42") return AnswerMessage(Res, 403, "Choose an organisation first.");
    }
    if (!Body.is_object() || Body.value("format", "") != "glb" || !Body.contains("source") ||
        !Body["source"].is_object())
      return AnswerMessage(Res, 422, "The export request is not complete.");
    const json& Source = Body["source"];
    const FGlbModel* Shape = nullptr;
    std::string Key;
    std::string Title;
    if (Source.value("kind", "") == "scene" && Source.contains("resourceId") && Source["resourceId"].is_number()) {
      const int64_t Id = Source["resourceId"].get<int64_t>();
      // The three values are set together, since a non-null Shape is what later tells that Key and
      // Title are valid.
      for (const FSampleModel& Model : Data->Models)
        if (Model.Id == Id) Shape = &Model.Shape, Key = std::to_string(Id), Title = Model.Name;
    } else if (Source.value("kind", "") == "configurator") {
      const std::string Plugin = Source.value("pluginId", "");
      for (const FSampleDemo& Demo : Data->Demos)
        if (Demo.PluginId == Plugin) Shape = &Demo.Shape, Key = Plugin, Title = Demo.Shape.Name;
    }
    if (!Shape) return AnswerMessage(Res, 404, "Nothing to export for this source.");
    // Read once and used for the header, the comparison and the follow extra, so they agree with
    // each other even if a test changes the version meanwhile. The header is set before the
    // unchanged check, so that answer carries it too.
    const std::string Version = VersionOf(Key);
    Res.set_header("X-File-Version", Version);
    if (Body.contains("unless_version") && Body["unless_version"].is_string() &&
        Body["unless_version"].get<std::string>() == Version) {
      Res.status = UnchangedAnswer();
      return;
    }
    Res.set_header("X-Export-Title", PercentEncode(Title));
    ServeBody(Res, ExportOf(*Shape, Source, Version, Key), 0, "model/gltf-binary", Fault);
  });

  Route("GET", R"(/api/3d/export/files/(.+))",
        [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault* Fault) {
          const std::string Link = Req.matches[1];
          // Asked first so that a deleted model answers 410, while a link that was not registered
          // falls through to 404.
          if (IsGone(Link)) return AnswerMessage(Res, 410, "This model was deleted.");
          int64_t ModelId = 0;
          {
            std::lock_guard Lock(Mutex);
            const auto It = Links.find(Link);
            if (It != Links.end()) ModelId = It->second;
          }
          const FSampleModel* Found = nullptr;
          for (const FSampleModel& Model : Data->Models)
            if (Model.Id == ModelId) Found = &Model;
          if (!Found) return AnswerMessage(Res, 404, "This link does not lead to a model.");
          const std::string Version = VersionOf(std::to_string(ModelId));
          Res.set_header("X-Export-Link", Link);
          Res.set_header("X-File-Version", Version);
          // The version serves as the entity tag and is compared with its quotes: version 2
          // matches the header value "2" in quotes, not a bare 2. A list of tags does not match.
          if (Req.get_header_value("If-None-Match") == "\"" + Version + "\"") {
            Res.status = UnchangedAnswer();
            return;
          }
          Res.set_header("X-Export-Title", PercentEncode(Found->Name));
          const json Source = {{"kind", "scene"}, {"resourceId", ModelId}};
          ServeBody(Res, ExportOf(Found->Shape, Source, Version, std::to_string(ModelId)), 0, "model/gltf-binary", Fault);
        });

  Route("GET", "/connect", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    FAuthRequest Auth{Req.get_param_value("code_challenge"), Req.get_param_value("state"),
                      Req.get_param_value("redirect_uri")};
    const bool bValid = Req.get_param_value("response_type") == "code" && Req.get_param_value("client_id") == "lumivale" &&
                        Req.get_param_value("code_challenge_method") == "S256" && Auth.Challenge.size() == 43 &&
                        !Auth.State.empty() && Auth.Redirect == RedirectUri;
    if (!bValid) {
      Res.status = 400;
      Res.set_content("<!doctype html><title>Sign-in</title><p>This sign-in request is not valid.</p>", "text/html");
      return;
    }
    // The id ties the page to its stored request. It is sent as a hidden form field for a real
    // browser and as a header for ActAsBrowser, which thus need not parse the HTML.
    const std::string Id = RandomHex(12);
    {
      std::lock_guard Lock(Mutex);
      AuthRequests[Id] = Auth;
    }
    Res.set_header("X-Test-Sign-In-Request", Id);
    Res.set_content("<!doctype html><meta charset=utf-8><title>Sign in to Lumivale</title>"
                    "<form method=post action=/connect/approve><input type=hidden name=request value=" + Id +
                        "><p><label>E-mail <input name=email></label></p>"
                        "<p><label>Password <input name=password type=password></label></p>"
                        "<p><button name=decision value=approve>Sign in</button> "
                        "<button name=decision value=decline>Cancel</button></p></form>",
                    "text/html");
  });

  Route("POST", "/connect/approve", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    FAuthRequest Auth;
    {
      std::lock_guard Lock(Mutex);
      const auto It = AuthRequests.find(Req.get_param_value("request"));
      if (It == AuthRequests.end()) {
        Res.status = 400;
        Res.set_content("<!doctype html><p>This sign-in has ended.</p>", "text/html");
        return;
      }
      Auth = It->second;
      // Removed before the credentials are looked at, so a page can be answered once. After a
      // wrong password or a refusal, posting the same form again gets 400 and the client must open
      // /connect anew.
      AuthRequests.erase(It);
    }
    // Approval and refusal share this start. The client gets its own state back, encoded, and the
    // issuer; what follows is either a code or an error.
    const std::string Back = Auth.Redirect + "?state=" + PercentEncode(Auth.State) + "&iss=" + PercentEncode(BaseUrl);
    if (Req.get_param_value("decision") != "approve") return Res.set_redirect(Back + "&error=access_denied", 302);
    for (const FSampleUser& User : Data->Users) {
      if (User.Email != Req.get_param_value("email") || User.Password != Req.get_param_value("password")) continue;
      const std::string Code = RandomHex(16);
      {
        std::lock_guard Lock(Mutex);
        Codes[Code] = {User.Id, Auth.Challenge, Auth.Redirect, false};
      }
      return Res.set_redirect(Back + "&code=" + Code, 302);
    }
    Res.status = 401;
    Res.set_content("<!doctype html><p>The e-mail address or the password is not right.</p>", "text/html");
  });

  // Plain files with ranges.
  Route("GET", R"(/files/(.+))", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault* Fault) {
    FServedFile File;
    {
      std::lock_guard Lock(Mutex);
      // Keys are full request paths, with /files/ at the front, not just the part the pattern
      // captures.
      const auto It = Files.find(Req.path);
      if (It == Files.end()) return AnswerMessage(Res, 404, "No such file.");
      // Copies the entry, not the bytes, so the lock is released before sending and AddFile may
      // replace the entry during a download.
      File = It->second;
    }
    const uint64_t Size = File.Size();
    // A range must start inside the file: with 10 bytes, a start of 9 is served and a start of 10
    // gets 416. A client that resumes a finished download meets this case and learns the true size
    // from the header.
    if (!Req.ranges.empty() && (Req.ranges[0].first < 0 || static_cast<uint64_t>(Req.ranges[0].first) >= Size)) {
      Res.status = 416;
      Res.set_header("Content-Range", "bytes */" + std::to_string(Size));
      return;
    }
    ServeBody(Res, File.bGenerated ? nullptr : File.Bytes, File.GeneratedSize, "application/octet-stream", Fault);
  });
}

// Checks session and organisation for the upload, folder and permission routes. On false the 401
// or 403 is already written. It locks Mutex through Authorize, so handlers take their own lock
// after it.
bool FTestPlatform::FImpl::AuthorizeOrganization(const httplib::Request& Req, httplib::Response& Res) {
  if (!Authorize(Req, Res)) return false;
  if (Req.get_header_value("X-Org-Id") == "42") return true;
  AnswerMessage(Res, 403, "Choose an organisation first.");
  return false;
}

// An upload goes through three calls: POST opens it and gives an id, PUT adds chunks in order, and
// finish turns it into a drive item. A GET on the id tells how far it has come, which is what a
// client needs after a broken connection.
void FTestPlatform::FImpl::InstallUploadRoutes() {
  Route("GET", "/api/drive/uploads", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    if (AuthorizeOrganization(Req, Res)) AnswerJson(Res, 200, {{"id", UploadsFolderId}, {"name", "Uploads"}});
  });

  Route("GET", R"(/api/drive/(\d+))", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    if (!AuthorizeOrganization(Req, Res)) return;
    const int64_t Id = std::stoll(Req.matches[1]);
    if (Req.get_param_value("list") != "true") return AnswerMessage(Res, 400, "Unknown listing.");
    const std::string Type = Req.get_param_value("type");
    json Children = json::array();
    std::lock_guard Lock(Mutex);
    // Without a type the folder's whole content is listed. Uploaded files have type 0 and folders
    // 16, so type=16 gives folders alone. A folder id that nothing refers to gives an empty list,
    // not an error.
    for (const FTestDriveItem& Item : DriveItems)
      if (Item.ParentId == Id && (Type.empty() || Type == std::to_string(Item.TypeId)))
        Children.push_back({{"id", Item.Id}, {"name", Item.Name}, {"parent_id", Item.ParentId}, {"type", Item.TypeId}});
    AnswerJson(Res, 200, {{"id", Id}, {"children", Children}});
  });

  Route("POST", R"(/api/drive/(\d+))", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    if (!AuthorizeOrganization(Req, Res)) return;
    const json Body = json::parse(Req.body, nullptr, false);
    if (!Body.is_object() || !Body.contains("name") || !Body["name"].is_string() || Body.value("type_id", 0) != 16)
      return AnswerMessage(Res, 422, "A folder needs a name and the folder type.");
    FTestDriveItem Folder{0, Body["name"].get<std::string>(), std::stoll(Req.matches[1]), 16, {}};
    std::lock_guard Lock(Mutex);
    Folder.Id = NextDriveId++;
    DriveItems.push_back(Folder);
    AnswerJson(Res, 201, {{"id", Folder.Id}, {"name", Folder.Name}, {"parent_id", Folder.ParentId}});
  });

  Route("POST", "/api/drive/uploads", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    if (!AuthorizeOrganization(Req, Res)) return;
    const json Body = json::parse(Req.body, nullptr, false);
    if (!Body.is_object() || !Body.contains("name") || !Body["name"].is_string() || !Body.contains("parent_id") ||
        !Body["parent_id"].is_number_integer() || !Body.contains("size") || !Body["size"].is_number_integer() ||
        Body["size"].get<int64_t>() <= 0)
      return AnswerMessage(Res, 422, "An upload needs a name, a folder and a size.");
    std::lock_guard Lock(Mutex);
    // Ids that only survive the trip as an encoded path segment.
    const std::string Id = "up " + std::to_string(NextUploadNumber++) + "+k";
    // Creates the entry under the lock; each id comes from a growing counter, so no earlier upload
    // is overwritten.
    FUploadSession& Upload = Uploads[Id];
    Upload = {Body["name"].get<std::string>(), Body["parent_id"].get<int64_t>(), Body["size"].get<uint64_t>(), {}};
    // Room for the whole file at once, as a server writing to its storage has, up to the largest
    // request it takes.
    Upload.Received.reserve(std::min<uint64_t>(Upload.Size, 256u << 20));
    AnswerJson(Res, 201, {{"upload_id", Id}});
  });

  Route("PUT", R"(/api/drive/uploads/([^/]+))",
        [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault* Fault) {
          if (!AuthorizeOrganization(Req, Res)) return;
          std::unique_lock Lock(Mutex);
          const auto It = Uploads.find(Req.matches[1]);
          if (It == Uploads.end()) return AnswerMessage(Res, 404, "No such upload.");
          FUploadSession& Upload = It->second;
          const std::string OffsetText = Req.get_param_value("offset");
          // Compared as text, so the offset must be the plain decimal number; a missing one is
          // refused even for the first chunk. With 1000 bytes stored, offset=1000 is taken, while
          // offset=500 gets 409 with received 1000, from which the client can go on.
          if (OffsetText != std::to_string(Upload.Received.size()))
            return AnswerJson(Res, 409, {{"message", "The chunk does not start where the upload stands."},
                                         {"received", Upload.Received.size()}});
          // Checked before anything is stored, so a refused chunk leaves the upload as it was. A
          // chunk that ends exactly at the size is allowed.
          if (Upload.Received.size() + Req.body.size() > Upload.Size)
            return AnswerMessage(Res, 400, "The chunk goes past the size of the upload.");
          // Acts out a connection lost in the middle of a chunk: the first Fault->Bytes of it are
          // kept, then the answer breaks off. The client cannot know how much arrived and has to
          // ask for the received count before it sends more.
          if (Fault && Fault->Kind == ETestFaultKind::DropAfterBytes) {
            Upload.Received.append(Req.body, 0, std::min(Fault->Bytes, Req.body.size()));
            Lock.unlock();
            // Promises one byte and then fails to give it, so the client sees a broken answer and
            // not a proper status with an empty body.
            Res.set_content_provider(1, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
          }
          Upload.Received += Req.body;
          AnswerJson(Res, 200, {{"received", Upload.Received.size()}});
        });

  Route("GET", R"(/api/drive/uploads/([^/]+))", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    if (!AuthorizeOrganization(Req, Res)) return;
    std::lock_guard Lock(Mutex);
    const auto It = Uploads.find(Req.matches[1]);
    if (It == Uploads.end()) return AnswerMessage(Res, 404, "No such upload.");
    AnswerJson(Res, 200, {{"upload_id", It->first}, {"received", It->second.Received.size()}, {"size", It->second.Size}});
  });

  Route("POST", R"(/api/drive/uploads/([^/]+)/finish)",
        [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
          if (!AuthorizeOrganization(Req, Res)) return;
          std::lock_guard Lock(Mutex);
          const auto It = Uploads.find(Req.matches[1]);
          if (It == Uploads.end()) return AnswerMessage(Res, 404, "No such upload.");
          // Chunks cannot go past the size, so a difference here means bytes are still to come.
          // The upload stays open and can be continued.
          if (It->second.Received.size() != It->second.Size)
            return AnswerMessage(Res, 409, "The upload is not complete.");
          // Moves the content out and then drops the upload, so the id answers 404 from here on,
          // also for a repeated finish.
          FTestDriveItem File{NextDriveId++, It->second.Name, It->second.ParentId, 0, std::move(It->second.Received)};
          Uploads.erase(It);
          DriveItems.push_back(File);
          AnswerJson(Res, 200, {{"id", File.Id}, {"name", File.Name}});
        });

  Route("POST", R"(/api/resources/(\d+)/permissions)",
        [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
          if (!AuthorizeOrganization(Req, Res)) return;
          const json Body = json::parse(Req.body, nullptr, false);
          if (!Body.is_object() || Body.value("permission", "") != "READ" || !Body.contains("user_id"))
            return AnswerMessage(Res, 422, "A permission needs a user and a kind.");
          const int64_t Id = std::stoll(Req.matches[1]);
          std::lock_guard Lock(Mutex);
          if (std::none_of(DriveItems.begin(), DriveItems.end(), [&](const FTestDriveItem& I) { return I.Id == Id; }))
            return AnswerMessage(Res, 404, "No such resource.");
          // insert tells in one step whether the id was new, so two equal requests at the same
          // time cannot both get 201.
          if (!ReadPermissions.insert(Id).second) return AnswerMessage(Res, 409, "The permission exists already.");
          AnswerJson(Res, 201, {{"resource_id", Id}, {"permission", "READ"}});
        });
}

// Prepares the server without opening a port, so tests can set versions, files and faults before
// Start. The implementation keeps a pointer to the Data member, so it depends on this object
// staying where it is.
FTestPlatform::FTestPlatform() : Impl(std::make_unique<FImpl>()), Data(MakeSampleData()) {
  Impl->Data = &Data;
  // Held requests, delays, stalled bodies and open event streams each occupy a worker while they
  // last. The pool must be larger than the number a test keeps waiting, or further requests would
  // queue up behind them.
  Impl->Server.new_task_queue = [] { return new httplib::ThreadPool(24); };
  // In seconds. A worker stays with an idle connection for this long, so a short time frees
  // workers and lets Stop finish quickly.
  Impl->Server.set_keep_alive_timeout(1);
  // As servers of the web do: small answers go out at once, not after the peer's delayed ACK.
  Impl->Server.set_tcp_nodelay(true);
  // 256 MiB for one request body, the same figure that caps the room reserved for an upload.
  Impl->Server.set_payload_max_length(256u << 20);
  Impl->InstallRoutes();
  Impl->InstallUploadRoutes();
  Impl->InstallEventRoutes();
  // The key pair that signs offered installers, made fresh for every platform.
  Impl->SigningKey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
  // Gives each sample model a ready link, for example share-7 for a model with id 7.
  for (const FSampleModel& Model : Data.Models) Impl->Links["share-" + std::to_string(Model.Id)] = Model.Id;
  for (FSampleBuilding& Building : MakeSampleBuildings()) AddFile(Building.Path, BuildGlb(Building.Shape));
}

FTestPlatform::~FTestPlatform() { Stop(); }

// Port 0 lets the system choose a free port; another value must be free or the call returns false
// with no thread started. BaseUrl is set before the thread exists, so handlers may read it without
// a lock.
bool FTestPlatform::Start(int InPort) {
  const int Bound = InPort == 0 ? Impl->Server.bind_to_any_port("127.0.0.1")
                                : (Impl->Server.bind_to_port("127.0.0.1", InPort) ? InPort : -1);
  if (Bound <= 0) return false;
  Port = Bound;
  Impl->BaseUrl = GetBaseUrl();
  Impl->Thread = std::thread([this] { Impl->Server.listen_after_bind(); });
  // A stop before the server loop runs would be lost, so wait until it runs.
  while (!Impl->Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// May be called repeatedly or without a Start, as it returns when there is no thread to join. The
// order matters: held requests, sleeps and event streams are told to end first, because joining
// waits for the server to wind down its workers.
void FTestPlatform::Stop() {
  if (!Impl->Thread.joinable()) return;
  {
    // The flag is set under Mutex so that it cannot change between a held request's check and its
    // wait, which would lose the wake-up.
    std::lock_guard Lock(Impl->Mutex);
    Impl->bStopping.store(true);
    Impl->Changed.notify_all();
  }
  Impl->Streams.Stop();
  Impl->Server.stop();
  Impl->Thread.join();
}

std::string FTestPlatform::GetBaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port); }

// Applies to tokens issued from now on; those already given out keep their expiry time.
void FTestPlatform::SetAccessTokenLifetime(double Seconds) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->AccessLifetimeSeconds = Seconds;
}

// Forgets the access tokens but leaves the refresh tokens, so the next call gets 401 and the
// client can recover by refreshing.
void FTestPlatform::ExpireAccessTokens() {
  std::lock_guard Lock(Impl->Mutex);
  Impl->AccessTokens.clear();
}

// Leaves access tokens working, so a client notices when it next tries to refresh.
void FTestPlatform::RevokeRefreshTokens() {
  std::lock_guard Lock(Impl->Mutex);
  Impl->RefreshTokens.clear();
}

int FTestPlatform::CountActiveDevices() const {
  std::lock_guard Lock(Impl->Mutex);
  return static_cast<int>(Impl->ActiveDevices.size());
}

// Turns a word into a fault for GET requests to one path: "drop" cuts the body after 1000 bytes,
// "404" sets that status, "slow" waits 3 seconds. Other words give nullopt. Fields not set here
// keep the defaults of FTestFault.
std::optional<FTestFault> FTestPlatform::BuildingFault(const std::string& Path, const std::string& Kind) {
  FTestFault Fault;
  Fault.Method = "GET";
  Fault.PathPrefix = Path;
  if (Kind == "drop") {
    Fault.Kind = ETestFaultKind::DropAfterBytes;
    Fault.Bytes = 1000;
  } else if (Kind == "404") {
    Fault.Status = 404;
  } else if (Kind == "slow") {
    Fault.Kind = ETestFaultKind::Delay;
    Fault.Seconds = 3;
  } else {
    return std::nullopt;
  }
  return Fault;
}

// Keeps the text as given; ExportOf parses it at each export. Text that is not a JSON object asks
// for an export without a building.
void FTestPlatform::SetBuildingRequest(const std::string& Key, const std::string& BuildingJson) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->BuildingRequests[Key] = BuildingJson;
}

// Key is the model id as text, or a demo's plugin id, as the export route forms it. After the
// change, exports carry the new version and conditional requests with the old one get a full
// answer; the event streams are told to look again.
void FTestPlatform::SetModelVersion(const std::string& Key, const std::string& Version) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->Versions[Key] = Version;
  Impl->Streams.NotifyChanged();
}

void FTestPlatform::SetModelExtra(const std::string& Key, const std::string& Name, const std::string& JsonText) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->ExtrasOf[Key][Name] = json::parse(JsonText, nullptr, false);
}

void FTestPlatform::AddExportLink(const std::string& Link, int64_t ModelId) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->Links[Link] = ModelId;
}

// Path must begin with /files/ to be reachable through the file route. An existing entry is
// replaced, while downloads already running keep the old bytes.
void FTestPlatform::AddFile(const std::string& Path, std::vector<uint8_t> Bytes) {
  std::lock_guard Lock(Impl->Mutex);
  FServedFile File;
  File.Bytes = std::make_shared<const std::vector<uint8_t>>(std::move(Bytes));
  Impl->Files[Path] = File;
}

// Stores a size and no content, so tests can serve files far larger than they would want to keep
// in memory.
void FTestPlatform::AddGeneratedFile(const std::string& Path, uint64_t Size) {
  std::lock_guard Lock(Impl->Mutex);
  FServedFile File;
  File.bGenerated = true;
  File.GeneratedSize = Size;
  Impl->Files[Path] = File;
}

// Depends on the index alone, so any range can be produced without what came before it. Byte 0 is
// 17, byte 1 is 131 + 17 = 148, and byte 2048 is 7 + 17 = 24. Tests can call it to check what they
// downloaded.
uint8_t FTestPlatform::GeneratedFileByte(uint64_t Index) {
  // Not periodic at any small power of two, so a resume at a wrong offset shows.
  return static_cast<uint8_t>((Index * 131 + (Index >> 11) * 7 + 17) & 0xFF);
}

void FTestPlatform::AddFault(FTestFault Fault) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->Faults.push_back(std::move(Fault));
}

void FTestPlatform::SetExportsCarryLogo(bool bCarry) { Impl->bExportsCarryLogo.store(bCarry); }

void FTestPlatform::SetSceneExtra(const std::string& Key, const std::string& Name, const std::string& JsonText) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->SceneExtras[Key][Name] = json::parse(JsonText, nullptr, false);
}

std::vector<FTestDriveItem> FTestPlatform::GetDriveItems() const {
  std::lock_guard Lock(Impl->Mutex);
  return Impl->DriveItems;
}

std::vector<int64_t> FTestPlatform::GetReadPermissions() const {
  std::lock_guard Lock(Impl->Mutex);
  return {Impl->ReadPermissions.begin(), Impl->ReadPermissions.end()};
}

void FTestPlatform::ClearFaults() {
  std::lock_guard Lock(Impl->Mutex);
  Impl->Faults.clear();
}

void FTestPlatform::HoldRequests(const std::string& PathPrefix) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->HoldPrefixes.push_back(PathPrefix);
}

// Lets the longest-waiting requests go on, Count of them, or those now waiting if Count is
// negative. The limit at NextTicket means that releasing 5 with 2 waiting frees 2, and the next to
// arrive is held again.
void FTestPlatform::ReleaseHeld(int Count) {
  std::lock_guard Lock(Impl->Mutex);
  if (Count < 0)
    Impl->ReleasedBelow = Impl->NextTicket;
  else
    Impl->ReleasedBelow = std::min<uint64_t>(Impl->ReleasedBelow + static_cast<uint64_t>(Count), Impl->NextTicket);
  Impl->Changed.notify_all();
}

// Clears the prefixes and frees the waiting requests in one locked step, so no request can be
// parked between the two and left behind.
void FTestPlatform::StopHolding() {
  std::lock_guard Lock(Impl->Mutex);
  Impl->HoldPrefixes.clear();
  Impl->ReleasedBelow = Impl->NextTicket;
  Impl->Changed.notify_all();
}

// True as soon as at least Count requests are parked, false on timeout. A released request is
// counted until its thread has woken, so CountHeld can lag shortly behind ReleaseHeld.
bool FTestPlatform::WaitForHeld(int Count, double TimeoutSeconds) {
  std::unique_lock Lock(Impl->Mutex);
  return Impl->Changed.wait_for(Lock, std::chrono::duration<double>(TimeoutSeconds),
                                [&] { return Impl->HeldNow >= Count; });
}

int FTestPlatform::CountHeld() const {
  std::lock_guard Lock(Impl->Mutex);
  return Impl->HeldNow;
}

std::vector<FRecordedRequest> FTestPlatform::GetRequests() const {
  std::lock_guard Lock(Impl->Mutex);
  return Impl->Requests;
}

std::vector<FRecordedRequest> FTestPlatform::RequestsTo(const std::string& Method, const std::string& PathPrefix) const {
  std::vector<FRecordedRequest> Out;
  // GetRequests returns a copy, so its entries can be moved out and the filtering needs no lock.
  // An empty method matches all methods.
  for (FRecordedRequest& R : GetRequests())
    if ((Method.empty() || R.Method == Method) && StartsWith(R.Path, PathPrefix)) Out.push_back(std::move(R));
  return Out;
}

// Checks the predicate at once and again after each wake. It runs with Mutex held, so it must
// judge by the list it is given: calling GetRequests or another locking method from it would
// deadlock.
bool FTestPlatform::WaitForRequests(const std::function<bool(const std::vector<FRecordedRequest>&)>& Predicate,
                                    double TimeoutSeconds) const {
  std::unique_lock Lock(Impl->Mutex);
  return Impl->Changed.wait_for(Lock, std::chrono::duration<double>(TimeoutSeconds),
                                [&] { return Predicate(Impl->Requests); });
}

void FTestPlatform::ClearRequests() {
  std::lock_guard Lock(Impl->Mutex);
  Impl->Requests.clear();
}

// Does what a person does in the browser: opens the sign-in page, then posts the form. Returns the
// address the client would be sent to, with either a code or error=access_denied in it. An empty
// result means a foreign URL, a refused request or wrong credentials.
std::string FTestPlatform::ActAsBrowser(const std::string& ConnectUrl, const std::string& Email,
                                        const std::string& Password, bool bApprove) {
  const std::string Base = GetBaseUrl();
  if (!StartsWith(ConnectUrl, Base)) return {};
  httplib::Client Browser("127.0.0.1", Port);
  const auto Page = Browser.Get(ConnectUrl.substr(Base.size()).c_str());
  if (!Page || Page->status != 200) return {};
  const httplib::Params Form = {{"request", Page->get_header_value("X-Test-Sign-In-Request")},
                                {"email", Email},
                                {"password", Password},
                                {"decision", bApprove ? "approve" : "decline"}};
  const auto Answer = Browser.Post("/connect/approve", Form);
  if (!Answer || Answer->status != 302) return {};
  // The client does not follow redirects by default, so the 302 arrives here and its target can be
  // handed back.
  return Answer->get_header_value("Location");
}

// Gives 0 for an unknown link, which the events route then fails to find among the models and
// answers with 404.
int64_t FTestPlatform::FImpl::ModelOfLink(const std::string& Link) {
  std::lock_guard Lock(Mutex);
  const auto It = Links.find(Link);
  return It == Links.end() ? 0 : It->second;
}

bool FTestPlatform::FImpl::IsGone(const std::string& Link) {
  std::lock_guard Lock(Mutex);
  return GoneLinks.count(Link) > 0;
}

int FTestPlatform::FImpl::UnchangedAnswer() {
  std::lock_guard Lock(Mutex);
  return UnchangedStatus;
}

void FTestPlatform::FImpl::InstallEventRoutes() {
  // "watch=<drive id>" with the session, or "link=<share link>" without one.
  Route("GET", "/api/events/stream", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    int64_t ModelId = 0;
    if (Req.has_param("watch")) {
      if (!Authorize(Req, Res)) return;
      if (Req.get_header_value("X-Org-Id") != "42") return AnswerMessage(Res, 403, "Choose an organisation first.");
      // Text that is not a number becomes 0, so it needs no check of its own: the search among the
      // models below decides.
      ModelId = std::atoll(Req.get_param_value("watch").c_str());
    } else if (Req.has_param("link")) {
      const std::string Link = Req.get_param_value("link");
      if (IsGone(Link)) return AnswerMessage(Res, 410, "This model was deleted.");
      ModelId = ModelOfLink(Link);
    }
    const bool bKnown = std::any_of(Data->Models.begin(), Data->Models.end(),
                                    [&](const FSampleModel& Model) { return Model.Id == ModelId; });
    if (!bKnown) return AnswerMessage(Res, 404, "Nothing to watch.");
    // The stream calls this function long after the handler has returned, so the key is captured
    // by value. VersionOf locks Mutex for itself on each call.
    Streams.Serve(Res, [this, Key = std::to_string(ModelId)] { return VersionOf(Key); });
  });

  // Commands for a person trying the program by hand; the tests call the methods directly.
  Route("POST", R"(/test/models/(\d+)/version)", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    {
      std::lock_guard Lock(Mutex);
      Versions[Req.matches[1]] = Req.body;
    }
    Streams.NotifyChanged();
    Res.status = 204;
  });
  // Body: the "building" JSON of a model's surroundings, or "none".
  Route("POST", R"(/test/models/([A-Za-z0-9_-]+)/building)", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    std::lock_guard Lock(Mutex);
    // Stored unparsed, just as SetBuildingRequest does. The pattern also takes letters, so demos
    // can be addressed by plugin id.
    BuildingRequests[Req.matches[1]] = Req.body;
    Res.status = 204;
  });
  // Body: "drop", "404" or "slow"; the next download of that building file meets it.
  Route("POST", R"(/test/buildings/([A-Za-z0-9_-]+)/([A-Za-z0-9_-]+)/fault)",
        [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
          const std::optional<FTestFault> Fault = BuildingFault(SampleBuildingPath(Req.matches[1], Req.matches[2]), Req.body);
          if (!Fault) return AnswerMessage(Res, 422, "The fault is one of drop, 404 and slow.");
          std::lock_guard Lock(Mutex);
          Faults.push_back(*Fault);
          Res.status = 204;
        });
  Route("POST", "/test/events/close", [this](const httplib::Request&, httplib::Response& Res, const FTestFault*) {
    Streams.CloseAll();
    Res.status = 204;
  });
  Route("POST", R"(/test/links/(.+)/gone)", [this](const httplib::Request& Req, httplib::Response& Res, const FTestFault*) {
    std::lock_guard Lock(Mutex);
    GoneLinks.insert(Req.matches[1]);
    Res.status = 204;
  });
}

void FTestPlatform::SetLinkGone(const std::string& Link) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->GoneLinks.insert(Link);
}

// Covers both ways of asking for a newer version: unless_version on the export route and
// If-None-Match on the link route.
void FTestPlatform::SetUnchangedStatus(int Status) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->UnchangedStatus = Status;
}

void FTestPlatform::CloseEventStreams() { Impl->Streams.CloseAll(); }
void FTestPlatform::SetEventKeepAliveSeconds(double Seconds) { Impl->Streams.SetKeepAliveSeconds(Seconds); }
void FTestPlatform::SetEventStreamsCloseAtOnce(bool bClose) { Impl->Streams.SetCloseAtOnce(bClose); }
int FTestPlatform::CountOpenEventStreams() const { return Impl->Streams.CountOpen(); }
int FTestPlatform::CountEventStreamsServed() const { return Impl->Streams.CountServed(); }
bool FTestPlatform::WaitForOpenEventStreams(int Count, double TimeoutSeconds) const {
  return Impl->Streams.WaitForOpen(Count, TimeoutSeconds);
}
bool FTestPlatform::WaitForEventStreamsServed(int Count, double TimeoutSeconds) const {
  return Impl->Streams.WaitForServed(Count, TimeoutSeconds);
}

void FTestPlatform::SetStatusBody(std::string Body) {
  std::lock_guard Lock(Impl->Mutex);
  Impl->StatusBody = std::move(Body);
}

// Gives the public half of the key as 44 characters of Base64, or an empty text if OpenSSL fails.
// The 45th byte is room for the terminating zero that EVP_EncodeBlock writes; the resize removes
// it.
std::string FTestPlatform::GetSigningKeyBase64() const {
  unsigned char Raw[32];
  size_t Length = sizeof Raw;
  if (EVP_PKEY_get_raw_public_key(Impl->SigningKey.get(), Raw, &Length) != 1 || Length != sizeof Raw) return {};
  std::string Base64(45, '\0');
  Base64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(Base64.data()), Raw, 32)));
  return Base64;
}

// Signs with Ed25519, which hashes inside the algorithm. That is why no digest is named and the
// message goes through the one-shot EVP_DigestSign. The signature has 64 bytes, giving 88
// characters of Base64 plus the terminating zero; a failure gives an empty text.
std::string FTestPlatform::SignBase64(const std::vector<uint8_t>& Message) const {
  unsigned char Signature[64];
  size_t Length = sizeof Signature;
  EVP_MD_CTX* Context = EVP_MD_CTX_new();
  const bool bSigned = Context && EVP_DigestSignInit(Context, nullptr, nullptr, nullptr, Impl->SigningKey.get()) == 1 &&
                       EVP_DigestSign(Context, Signature, &Length, Message.data(), Message.size()) == 1;
  EVP_MD_CTX_free(Context);
  if (!bSigned) return {};
  std::string Base64(89, '\0');
  Base64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(Base64.data()), Signature,
                                                     static_cast<int>(Length))));
  return Base64;
}

// Publishes an update offer in the status answer. Hash, size and signature describe Installer,
// while the download gives Served if it is set; passing other bytes there shows how the client
// treats a file that does not match. Call it after Start, because the download address contains
// the port.
void FTestPlatform::OfferInstaller(const std::string& Verdict, const std::string& Version,
                                   const std::vector<uint8_t>& Installer, const std::vector<uint8_t>* Served) {
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Length = 0;
  EVP_Digest(Installer.data(), Installer.size(), Digest, &Length, EVP_sha256(), nullptr);
  std::string Hex;
  char Pair[3];
  for (unsigned int i = 0; i < Length; ++i) {
    std::snprintf(Pair, sizeof Pair, "%02x", Digest[i]);
    Hex += Pair;
  }
  const std::string Path = InstallerPath(Version);
  // The file is stored before the status is changed, so a client that reads the new offer finds
  // the download in place.
  AddFile(Path, Served ? *Served : Installer);
  const json Status = {{"update", Verdict},
                       {"latest", Version},
                       {"download_url", GetBaseUrl() + Path},
                       {"file",
                        {{"sha256", Hex},
                         {"size", Installer.size()},
                         {"signature", SignBase64(std::vector<uint8_t>(Digest, Digest + Length))}}}};
  SetStatusBody(Status.dump());
}
