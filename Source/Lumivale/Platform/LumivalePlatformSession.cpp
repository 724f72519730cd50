// Sign-in and session of the platform client: browser sign-in with PKCE, password sign-in,
// profile and organisation, sign-out, keep-signed-in and the silent restore.
#include <unistd.h>

#include <climits>

#include "Http/UrlEncoding.h"
#include "Platform/LumivaleKeychain.h"
#include "Platform/LumivalePkce.h"
#include "Platform/LumivalePlatform.h"

namespace {

const char* const SignedInRedirect = "korvix-lumivale://signed-in";

// Names this machine to the server at sign-in. The buffer starts as zeros and gethostname is given
// one byte less than its size, so the text ends properly even when a long name is cut. A failure
// or an empty name gives "Linux".
std::string DeviceName() {
  char Name[HOST_NAME_MAX + 1] = {};
  if (gethostname(Name, sizeof Name - 1) != 0) return "Linux";
  return Name[0] ? std::string(Name) : std::string("Linux");
}

}  // namespace

// Starts the browser flow, which CompleteBrowserSignIn ends when the reply arrives. An earlier
// pending sign-in is cancelled first, so its callback hears "cancelled" instead of being
// overwritten unheard.
void ULumivalePlatform::OpenBrowserSignIn(ELumivaleSignInVariant Variant, FLumivaleOnSignIn Completion) {
  CancelBrowserSignIn();
  const FLumivaleCodePair Pair = MakeCodeVerifier();
  const std::string State = MakeRandomToken(32);
  if (Pair.Verifier.empty() || State.empty()) {
    if (Completion) Completion(false, "no randomness");
    return;
  }
  // The verifier stays here and only the challenge derived from it goes into the address; the
  // token request later shows the verifier to prove that the same client asked. The server is kept
  // because ServerBase may change before the reply.
  PendingSignIn = {State, Pair.Verifier, ServerBase, std::move(Completion)};
  std::string Address = ServerBase + "/connect?response_type=code&client_id=lumivale";
  Address += "&redirect_uri=" + UrlEncode(SignedInRedirect);
  Address += "&code_challenge=" + Pair.Challenge;
  Address += "&code_challenge_method=S256";
  Address += "&state=" + State;
  Address += "&device_name=" + UrlEncode(DeviceName());
  if (Variant == ELumivaleSignInVariant::Google) Address += "&via=google";
  if (Variant == ELumivaleSignInVariant::CreateAccount) Address += "&via=signup";
  if (UrlOpener) UrlOpener->OpenUrl(Address);
}

void ULumivalePlatform::CancelBrowserSignIn() {
  if (PendingSignIn.State.empty()) return;
  // The callback is moved out and the record emptied before the call, so a callback that opens a
  // new sign-in does not have it wiped afterwards.
  FLumivaleOnSignIn Completion = std::move(PendingSignIn.Completion);
  PendingSignIn = {};
  if (Completion) Completion(false, "cancelled");
}

// Returns true once the reply belongs to the pending sign-in, even if that sign-in then fails; the
// outcome itself goes to the callback. A reply with an error, without a code or for a server that
// is no longer current ends as "cancelled".
bool ULumivalePlatform::CompleteBrowserSignIn(const FLumivaleSignInReply& Reply) {
  if (PendingSignIn.State.empty()) return false;
  if (!FJson::EqualsIgnoreCase(Reply.State, PendingSignIn.State)) return false;
  // The state is single-use: whatever follows, this sign-in is over.
  FLumivaleOnSignIn Completion = std::move(PendingSignIn.Completion);
  const std::string Verifier = PendingSignIn.Verifier;
  const std::string OpenedFor = PendingSignIn.Server;
  PendingSignIn = {};
  if (!Reply.Error.empty() || Reply.Code.empty() || !FJson::EqualsIgnoreCase(OpenedFor, ServerBase)) {
    if (Completion) Completion(false, "cancelled");
    return true;
  }
  FLumivaleJsonObject Body;
  Body["grant_type"] = "authorization_code";
  Body["code"] = Reply.Code;
  Body["code_verifier"] = Verifier;
  // OAuth expects the same redirect address here as in the authorisation request, so both use
  // SignedInRedirect.
  Body["redirect_uri"] = SignedInRedirect;
  Body["client_id"] = "lumivale";
  RequestTokens(Body, std::move(Completion));
  return true;
}

void ULumivalePlatform::SignInWithPassword(const std::string& UserName, const std::string& Password,
                                           FLumivaleOnSignIn Completion) {
  FLumivaleJsonObject Body;
  Body["grant_type"] = "password";
  Body["username"] = UserName;
  Body["password"] = Password;
  Body["device_name"] = DeviceName();
  Body["platform"] = "lumivale";
  RequestTokens(Body, std::move(Completion));
}

// Shared by password and browser sign-in. The old session is cleared before sending, so the
// request does not go out with its tokens, and a failed sign-in leaves the person signed out.
void ULumivalePlatform::RequestTokens(const FLumivaleJsonObject& Body, FLumivaleOnSignIn Completion) {
  ClearSession();
  FLumivaleRequestOptions Options;
  // A 401 here means that the credentials were refused, which a token refresh cannot mend.
  Options.NoRefreshOn401 = true;
  SendRequest("POST", "/api/auth/token", {MakeJsonText(Body), {}, false},
              [Weak = WeakThis(), Completion = std::move(Completion)](const FLumivaleResponse& Response) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnTokensAnswered(Response, Completion);
              },
              nullptr, Options);
}

// Stores the tokens, then goes on through LoadProfile and the organisations; the callback hears
// success only after the last of these.
void ULumivalePlatform::OnTokensAnswered(const FLumivaleResponse& Response, FLumivaleOnSignIn Completion) {
  if (!Response.Ok) {
    if (Completion) Completion(false, ErrorTextOf(Response));
    return;
  }
  const auto Object = ParseAnswerObject(Response);
  std::optional<std::string> Access, Refresh;
  const FJsonValue* UserObject = nullptr;
  if (Object) {
    if ((Access = JsonTextOf(*Object, "access_token"))) AccessToken = *Access;
    if ((Refresh = JsonTextOf(*Object, "refresh_token"))) RefreshToken = *Refresh;
    UserObject = FJson::GetObject(*Object, "user");
  }
  // One token may already have been stored when the other or the user is missing, so the session
  // is cleared again and no half of it stays.
  if (!Access || !Refresh || !UserObject) {
    ClearSession();
    if (Completion) Completion(false, "malformed token answer");
    return;
  }
  User.Id = JsonInt64Of(*UserObject, "id").value_or(0);
  if (auto Text = JsonTextOf(*UserObject, "email")) User.Email = *Text;
  if (auto Text = JsonTextOf(*UserObject, "firstname")) User.FirstName = *Text;
  if (auto Text = JsonTextOf(*UserObject, "lastname")) User.LastName = *Text;
  ReadDeviceId(*Object);
  LoadProfile(std::move(Completion));
}

void ULumivalePlatform::ReadDeviceId(const FJsonValue& Answer) {
  const auto Device = JsonInt64Of(Answer, "device_id");
  // A missing or non-positive id leaves the known DeviceId as it is.
  if (Device && *Device > 0) DeviceId = *Device;
}

void ULumivalePlatform::LoadProfile(FLumivaleOnSignIn Completion) {
  SendRequest("GET", "/api/users/me", {},
              [Weak = WeakThis(), Completion = std::move(Completion)](const FLumivaleResponse& Response) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnProfileAnswered(Response, Completion);
              },
              nullptr, {});
}

void ULumivalePlatform::OnProfileAnswered(const FLumivaleResponse& Response, FLumivaleOnSignIn Completion) {
  const auto Object = Response.Ok ? ParseAnswerObject(Response) : std::nullopt;
  if (!Object) {
    FailProfile(Response, std::move(Completion));
    return;
  }
  // Fields the profile lacks keep the values from the token answer. After a silent restore User is
  // empty, so this answer is then their only source.
  if (auto Id = JsonInt64Of(*Object, "id")) User.Id = *Id;
  if (auto Text = JsonTextOf(*Object, "email")) User.Email = *Text;
  if (auto Text = JsonTextOf(*Object, "firstname")) User.FirstName = *Text;
  if (auto Text = JsonTextOf(*Object, "lastname")) User.LastName = *Text;
  if (auto Text = JsonTextOf(*Object, "language")) User.Language = *Text;
  SendRequest("GET", "/api/users/me/organizations", {},
              [Weak = WeakThis(), Completion = std::move(Completion)](const FLumivaleResponse& Answer) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnOrganizationsAnswered(Answer, Completion);
              },
              nullptr, {});
}

void ULumivalePlatform::OnOrganizationsAnswered(const FLumivaleResponse& Response, FLumivaleOnSignIn Completion) {
  if (!Response.Ok) {
    FailProfile(Response, std::move(Completion));
    return;
  }
  const auto Parsed = FJson::Parse(Response.BodyText());
  const FJsonValue* List = nullptr;
  // Both a bare array and an object with the array under "data" are accepted. List points into
  // Parsed, which must therefore outlive it.
  if (Parsed && Parsed->is_array()) List = &*Parsed;
  if (Parsed && Parsed->is_object()) List = FJson::GetArray(*Parsed, "data");
  if (List && !List->empty() && (*List)[0].is_object()) {
    const FJsonValue& First = (*List)[0];
    if (auto Id = JsonInt64Of(First, "id")) OrganizationId = std::to_string(*Id);
    if (auto Name = JsonTextOf(First, "name")) OrganizationName = *Name;
  }
  if (!OrganizationId.empty()) {
    // The session is stored only now, when tokens, profile and organisation are all there, so a
    // sign-in that fails on the way writes nothing.
    StoreSessionInKeychain();
    if (Completion) Completion(true, {});
    return;
  }
  ClearSession();
  if (Completion) Completion(false, "no company");
}

// Picks the reason and always ends the session. With tokens present, 401 gives "refused", 503
// gives "unreachable" and 404 gives the text of the answer. The stored entry is left alone, so a
// later restore can try again.
void ULumivalePlatform::FailProfile(const FLumivaleResponse& Response, FLumivaleOnSignIn Completion) {
  std::string Reason;
  if ((AccessToken.empty() && RefreshToken.empty()) || Response.Status == 401 || Response.Status == 403) {
    Reason = "refused";
  } else if (!FJson::EqualsIgnoreCase(Response.Error, "unreachable") && Response.Status < 500) {
    Reason = ErrorTextOf(Response);
  } else {
    Reason = "unreachable";
  }
  ClearSession();
  if (Completion) Completion(false, Reason);
}

void ULumivalePlatform::ClearSession() {
  // Answers and credential reads that are still under way carry the old number and are recognised
  // by it as belonging to an ended session.
  ++SessionGeneration;
  // Waiting pictures are dropped without calling their callbacks. The count goes to 0 with them,
  // because PumpPictures takes nothing off for answers of an older generation.
  PictureQueue.clear();
  PicturesInFlight = 0;
  AccessToken.clear();
  RefreshToken.clear();
  DeviceId = 0;
  OrganizationId.clear();
  OrganizationName.clear();
  User = {};
}

void ULumivalePlatform::SignOutDevice(std::function<void()> Completion) {
  // The stored session goes first, so the next start does not restore it even if the server never
  // answers.
  KeychainForget(ServerBase);
  // Without a token or a device id there is nothing the server could be asked to remove, so only
  // the local session ends.
  if (AccessToken.empty() || DeviceId < 1) {
    ClearSession();
    if (Completion) Completion();
    return;
  }
  FLumivaleRequestOptions Options;
  Options.NoRefreshOn401 = true;
  SendRequest("DELETE", "/api/auth/devices/" + std::to_string(DeviceId), {},
              [Weak = WeakThis(), Completion = std::move(Completion)](const FLumivaleResponse&) {
                ULumivalePlatform* Self = Weak.Get();
                if (!Self) return;
                // The session is cleared only after the answer, since the request needs its token,
                // and it is cleared whatever the answer says.
                Self->ClearSession();
                if (Completion) Completion();
              },
              nullptr, Options);
}

void ULumivalePlatform::SetKeepSignedIn(bool bKeep) {
  bKeepSignedIn = bKeep;
  // Without a session only the flag changes; an entry already stored for the server stays.
  if (AccessToken.empty() && RefreshToken.empty()) return;
  if (bKeep)
    StoreSessionInKeychain();
  else
    KeychainForget(ServerBase);
}

void ULumivalePlatform::StoreSessionInKeychain() {
  // A restore needs the refresh token and discards an entry without one, so none is written in
  // that case.
  if (!bKeepSignedIn || RefreshToken.empty()) return;
  FLumivaleJsonObject Stored;
  Stored["access"] = AccessToken;
  Stored["refresh"] = RefreshToken;
  Stored["device"] = DeviceId;
  KeychainStore(ServerBase, MakeJsonText(Stored));
}

void ULumivalePlatform::ReadStoredSession(FLumivaleOnSignIn Completion) {
  // The read answers later, so the generation and server of this moment go along. If a sign-in
  // raises the generation from 3 to 4 meanwhile, the result is reported as "superseded" and does
  // not overwrite the new session.
  const int32_t Generation = SessionGeneration;
  const std::string Server = ServerBase;
  KeychainRead(Server, [Weak = WeakThis(), Generation, Server,
                        Completion = std::move(Completion)](std::optional<std::string> Text) mutable {
    if (ULumivalePlatform* Self = Weak.Get()) Self->OnStoredSessionRead(std::move(Text), Generation, Server, Completion);
  });
}

void ULumivalePlatform::OnStoredSessionRead(std::optional<std::string> Text, int32_t Generation,
                                            const std::string& Server, FLumivaleOnSignIn Completion) {
  if (Generation != SessionGeneration || !FJson::EqualsIgnoreCase(Server, ServerBase)) {
    if (Completion) Completion(false, "superseded");
    return;
  }
  if (!Text) {
    // The empty reason tells "nothing stored" apart from a restore that was tried and failed.
    if (Completion) Completion(false, {});
    return;
  }
  const auto Stored = FJson::ParseObject(*Text);
  const auto Refresh = Stored ? JsonTextOf(*Stored, "refresh") : std::nullopt;
  if (!Refresh || Refresh->empty()) {
    KeychainForget(ServerBase);
    if (Completion) Completion(false, {});
    return;
  }
  // Clearing comes before the assignments, as it would wipe them. The stored access token is not
  // read; RefreshAndRetry has to get a new one.
  ClearSession();
  RefreshToken = *Refresh;
  DeviceId = JsonInt64Of(*Stored, "device").value_or(0);
  // The entry exists because the person chose to stay signed in; with the flag set, the renewed
  // tokens are stored again once the profile has loaded.
  bKeepSignedIn = true;
  RefreshAndRetry([Weak = WeakThis(), Completion = std::move(Completion)](bool bRefreshed) {
    if (ULumivalePlatform* Self = Weak.Get()) Self->OnRestoreRefreshed(bRefreshed, Completion);
  });
}

void ULumivalePlatform::OnRestoreRefreshed(bool bRefreshed, FLumivaleOnSignIn Completion) {
  if (bRefreshed) {
    LoadProfile(std::move(Completion));
    return;
  }
  // Another session has taken over, so neither the fields nor the stored entry are touched.
  if (FJson::EqualsIgnoreCase(LastError, "superseded")) {
    if (Completion) Completion(false, "superseded");
    return;
  }
  // Being offline says nothing about the token, so the stored entry stays for the next attempt.
  // Any other failure below counts as a refusal and removes it.
  if (FJson::EqualsIgnoreCase(LastError, "unreachable")) {
    ClearSession();
    if (Completion) Completion(false, "unreachable");
    return;
  }
  KeychainForget(ServerBase);
  ClearSession();
  if (Completion) Completion(false, "refused");
}
