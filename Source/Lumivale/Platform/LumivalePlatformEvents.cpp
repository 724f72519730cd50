// The live events stream: one long GET whose body is cut into events on the HTTP thread.
#include "Platform/LumivaleEventStream.h"
#include "Platform/LumivalePlatform.h"

FLumivaleRequestHandlePtr ULumivalePlatform::OpenEventsRequest(const std::string& Server, const std::string& Query,
                                                               bool bWithSession, FLumivaleOnEvent OnEvent,
                                                               std::function<void()> OnEnded) {
  auto Handle = std::make_shared<FLumivaleRequestHandle>();
  if (bUpdateRequired) return Handle;
  auto Request = Http->CreateRequest();
  Request->SetVerb("GET");
  Request->SetURL(Server + "/api/events/stream?" + Query);
  Request->SetHeader("Accept", "text/event-stream");
  if (!NativeAppId.empty()) Request->SetHeader("X-KORVIX-Native-App", NativeAppId);
  // A stream for a shared link carries nothing of the person's session, even when signed in.
  if (bWithSession) {
    if (!AccessToken.empty()) Request->SetHeader("Authorization", "Bearer " + AccessToken);
    if (!OrganizationId.empty()) Request->SetHeader("X-Org-Id", OrganizationId);
  }
  Request->SetTimeout(0);
  Request->SetActivityTimeout(Timeouts.EventsIdleSeconds);
  Request->SetResponseBodyStream(std::make_shared<FLumivaleEventStream>(Handle, std::move(OnEvent)));
  Handle->Request = Request;
  // Whatever the status, a refusal, a drop and silence all end the stream the same way.
  Request->OnProcessRequestComplete = [Handle, OnEnded = std::move(OnEnded)](FHttpRequestPtr, FHttpResponsePtr, bool) {
    Handle->Request.reset();
    if (!Handle->Cancelled && OnEnded) OnEnded();
  };
  Request->ProcessRequest();
  return Handle;
}
