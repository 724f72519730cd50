// The drive listing, the picture queue (four at a time, one request per waiting path) and the
// organisation logo from a checked address.
#include <regex>

#include "Platform/LumivalePlatform.h"

namespace {

constexpr int32_t MostPicturesAtOnce = 4;

// The first place of Needle in Haystack, comparing ASCII letters ignoring case.
size_t FindIgnoringCase(const std::string& Haystack, const std::string& Needle) {
  if (Needle.size() > Haystack.size()) return std::string::npos;
  // The last start tried is the difference of the two lengths: for "CD" in "abcde" that is 3, and
  // the match is found at 2.
  for (size_t i = 0; i + Needle.size() <= Haystack.size(); ++i)
    if (FJson::EqualsIgnoreCase(std::string_view(Haystack).substr(i, Needle.size()), Needle)) return i;
  return std::string::npos;
}

}  // namespace

// Sends one GET and turns the "children" array of the answer into entries, in the order the server
// gave them. An answer without that array fails as "malformed listing", while an empty array is a
// success with no models.
void ULumivalePlatform::ListModels(FLumivaleOnModels Completion) {
  SendRequest(
      "GET", "/api/drive?type=3&list=true&order_by=updated:desc", {},
      [Weak = WeakThis(), Completion = std::move(Completion)](const FLumivaleResponse& Response) {
        if (!Weak.Get() || !Completion) return;
        if (!Response.Ok) return Completion(false, {}, ErrorTextOf(Response));
        const auto Object = ParseAnswerObject(Response);
        const FJsonValue* Children = Object ? FJson::GetArray(*Object, "children") : nullptr;
        if (!Children) return Completion(false, {}, "malformed listing");
        std::vector<FLumivaleModelEntry> Models;
        for (const FJsonValue& Child : *Children) {
          if (!Child.is_object()) continue;
          FLumivaleModelEntry Entry;
          Entry.Id = JsonIdOf(&Child);
          Entry.Name = JsonTextOf(Child, "name").value_or("");
          Entry.Updated = JsonInt64Of(Child, "updated").value_or(0);
          // Previews and exports address a model by its id, so an entry without a positive one is
          // left out. A missing name or time does not drop the entry; they become empty and 0.
          if (Entry.Id > 0) Models.push_back(std::move(Entry));
        }
        Completion(true, Models, {});
      },
      nullptr, {});
}

void ULumivalePlatform::RequestPreview(int64_t ModelId, FLumivaleOnResponse Completion) {
  QueuePicture("/api/drive/" + std::to_string(ModelId) + "/preview", std::move(Completion));
}

void ULumivalePlatform::RequestPicture(const std::string& Path, FLumivaleOnResponse Completion) {
  QueuePicture(Path, std::move(Completion));
}

// Callers are joined only while the path still waits in PictureQueue. Once PumpPictures has taken
// it out, asking for the same path again makes a new request.
void ULumivalePlatform::QueuePicture(const std::string& Path, FLumivaleOnResponse Completion) {
  for (FLumivalePictureFetch& Waiting : PictureQueue) {
    if (!FJson::EqualsIgnoreCase(Waiting.Path, Path)) continue;
    // One request serves every caller that asked while it waited, in the order they asked.
    Waiting.Completion = [First = std::move(Waiting.Completion), Then = std::move(Completion)](
                             FLumivaleResponse& Response) {
      // Joins nest: with callers A, B and C, First runs A and then B, and Then is C.
      if (First) {
        FLumivaleResponse Copy = Response;  // each caller gets the whole answer
        First(Copy);
      }
      // The last caller gets the original answer, so it may take the body without a copy.
      if (Then) Then(Response);
    };
    PumpPictures();
    return;
  }
  PictureQueue.push_back({Path, std::move(Completion)});
  PumpPictures();
}

// Fills the free places from the front of the queue. It runs after every queued path and again
// after every answer, so waiting paths need no timer to get their turn.
void ULumivalePlatform::PumpPictures() {
  while (PicturesInFlight < MostPicturesAtOnce && !PictureQueue.empty()) {
    FLumivalePictureFetch Fetch = std::move(PictureQueue.front());
    PictureQueue.erase(PictureQueue.begin());
    ++PicturesInFlight;
    const int32_t Generation = SessionGeneration;
    FLumivaleRequestOptions Options;
    Options.MaxAnswerBytes = Limits.PictureBytes;
    SendRequest("GET", Fetch.Path, {},
                [Weak = WeakThis(), Completion = std::move(Fetch.Completion), Generation](FLumivaleResponse& Response) {
                  ULumivalePlatform* Self = Weak.Get();
                  if (!Self) return;
                  // ClearSession has already set the count to 0 for an older generation. Taking
                  // one off for such a late answer would push the count below zero and let more
                  // than four requests run at once.
                  if (Self->SessionGeneration == Generation) --Self->PicturesInFlight;
                  // The place is given back before the callback runs, so a picture queued from
                  // inside it can start at once.
                  if (Completion) Completion(Response);
                  Self->PumpPictures();
                },
                nullptr, Options);
  }
}

// Only the part of LogoAddress from "/api/organizations/" on is used, and it is joined to Server;
// whatever host the address named is dropped. The request is built here instead of in SendRequest
// and carries no token or organisation header.
void ULumivalePlatform::DownloadCompanyLogo(const std::string& Server, const std::string& LogoAddress,
                                            FLumivaleOnResponse Completion) {
  static const std::regex LogoPath(R"(^/api/organizations/[0-9]+/logo(\?[A-Za-z0-9=&_.-]*)?$)");
  const size_t At = FindIgnoringCase(LogoAddress, "/api/organizations/");
  const std::string Path = At == std::string::npos ? std::string() : LogoAddress.substr(At);
  if (Path.empty() || !std::regex_match(Path, LogoPath) || bUpdateRequired || Server.empty()) {
    FLumivaleResponse Refused;
    Refused.Error = "not a company logo address";
    if (Completion) Completion(Refused);
    return;
  }
  auto Request = Http->CreateRequest();
  Request->SetVerb("GET");
  Request->SetURL(Server + Path);
  Request->SetHeader("Accept", "image/png, image/jpeg");
  if (!NativeAppId.empty()) Request->SetHeader("X-KORVIX-Native-App", NativeAppId);
  Request->SetMaxResponseBytes(Limits.PictureBytes);
  Request->OnProcessRequestComplete = [Weak = WeakThis(), Completion = std::move(Completion)](
                                          FHttpRequestPtr Done, FHttpResponsePtr Response, bool bConnected) {
    if (!Weak.Get() || !Completion) return;
    FLumivaleResponse Answer = MakeResponse(Response, bConnected, nullptr, Done);
    Completion(Answer);
  };
  Request->ProcessRequest();
}
