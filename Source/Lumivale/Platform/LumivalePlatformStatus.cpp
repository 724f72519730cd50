// The application status and the contact submission of the platform client.
#include "Platform/LumivalePlatform.h"

// Works without a signed-in session and while an update is required. Failed answers go through
// ParseAppStatus as well, so the completion gets a status whatever the outcome.
void ULumivalePlatform::CheckAppStatus(std::function<void(const FLumivaleAppStatus& Status)> Completion) {
  FLumivaleRequestOptions Options;
  Options.TimeoutKind = ELumivaleTimeoutKind::TwentySecondsInAll;
  Options.NoRefreshOn401 = true;
  Options.NoBearer = true;
  Options.NotSessionBound = true;
  Options.AllowedWhileUpdateRequired = true;
  SendRequest("GET", "/api/native-apps/lumivale/status", {},
              [Completion = std::move(Completion)](const FLumivaleResponse& Response) {
                if (Completion) Completion(ParseAppStatus(Response));
              },
              nullptr, Options);
}

// JsonText is sent exactly as given, for instance the text BuildReportBody makes. Attachments can
// make it long, hence a time-out on silence and not on the total. The completion learns only
// whether it worked, not why it failed.
void ULumivalePlatform::SubmitContact(const std::string& JsonText, std::function<void(bool bOk)> Completion) {
  FLumivaleRequestOptions Options;
  Options.TimeoutKind = ELumivaleTimeoutKind::OneMinuteWithoutData;
  Options.NotSessionBound = true;
  SendRequest("POST", "/api/contact/submit", {JsonText, {}, false},
              [Completion = std::move(Completion)](const FLumivaleResponse& Response) {
                if (Completion) Completion(Response.Ok);
              },
              nullptr, Options);
}
