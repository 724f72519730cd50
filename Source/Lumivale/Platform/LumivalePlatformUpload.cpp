// Uploads into the organisation's drive (uploads folder, named folder, upload session, chunks
// with offsets, recovery by asking what the server holds, finish) and sharing (the link on the
// web platform and the read permission).
#include <clocale>
#include <cmath>
#include <cwctype>
#include <filesystem>
#include <locale.h>
#include <random>

#include "Core/FileHelper.h"
#include "Core/Utf8.h"
#include "Http/UrlEncoding.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"
#include "Loop/Ticker.h"
#include "Platform/LumivalePlatform.h"

namespace {

// Goes into both the listing query and the body of a new folder, so the search and the creation
// deal with the same type.
constexpr int32_t FolderType = 16;

std::string FileNameOf(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

// A letter or digit of any script, by the C library's tables for UTF-8 (not the process's
// locale, which may be plain ASCII).
bool IsLetterOrDigit(char32_t CodePoint) {
  // Made on the first call and kept for the life of the process. When the tables cannot be loaded,
  // only ASCII letters and digits count.
  static const locale_t Tables = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (CodePoint < 0x80 || !Tables) return CodePoint < 0x80 && std::isalnum(static_cast<int>(CodePoint));
  return iswalnum_l(static_cast<wint_t>(CodePoint), Tables) != 0;
}

// The number "id" of an Ok answer's object; 0 for anything else.
int64_t AnsweredId(const FLumivaleResponse& Response) {
  const auto Object = Response.Ok ? ParseAnswerObject(Response) : std::nullopt;
  return Object ? JsonIdOf(&*Object) : 0;
}

// The remainder keeps the step within 0 to UploadRandomSteps - 1, the range UploadRetryWaitSeconds
// spreads its factor over.
int32_t DefaultRandomStep() {
  static std::minstd_rand Generator(std::random_device{}());
  return static_cast<int32_t>(Generator() % UploadRandomSteps);
}

}  // namespace

// The wait doubles with each retry, 1, 2, 4, 8 and then 16 seconds at most, and is spread by a
// factor from 0.8 to 1.2. Retry 3 has a base of 4 seconds, so step 0 waits 3.2 seconds and the
// highest step 4.8.
double UploadRetryWaitSeconds(int32_t Retries, int32_t RandomStep) {
  // The step may come from a replaceable source, so a value out of range is pulled in before it
  // can stretch the factor.
  const int32_t Step = std::clamp(RandomStep, 0, UploadRandomSteps - 1);
  const double Base = std::min(std::pow(2.0, std::max(Retries, 1) - 1), 16.0);
  return Base * (0.8 + 0.4 * Step / double(UploadRandomSteps - 1));
}

// The chunk, query and finish requests all build on this path. The id is a string chosen by the
// server, so it is encoded before it goes into a URL.
std::string ULumivalePlatform::UploadPath(const FLumivaleUploadSession& Session) {
  return "/api/drive/uploads/" + UrlEncode(Session.UploadId);
}

// First link of a chain of requests: uploads folder, its listing, the named folder if it must be
// made, the upload session, then the chunks. Start is shared by the callbacks and carries what the
// later steps need. Each callback holds the client weakly, so once the client is gone the chain
// ends and OnDone is not called.
void ULumivalePlatform::UploadToDrive(const std::string& FilePath, const std::string& FolderName,
                                      FLumivaleOnUploadDone OnDone, FLumivaleOnUploadProgress OnProgress) {
  auto Start = std::make_shared<FLumivaleUploadStart>();
  Start->FilePath = FilePath;
  Start->FolderName = FolderName;
  Start->OnDone = std::move(OnDone);
  Start->OnProgress = std::move(OnProgress);
  SendRequest("GET", "/api/drive/uploads", {},
              [Weak = WeakThis(), Start](const FLumivaleResponse& Response) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnUploadsFolderAnswered(Response, Start);
              },
              nullptr, {});
}

void ULumivalePlatform::OnUploadsFolderAnswered(const FLumivaleResponse& Response,
                                                std::shared_ptr<FLumivaleUploadStart> Start) {
  const int64_t FolderId = AnsweredId(Response);
  // An Ok answer without a usable id ends here too; its text may then be no more than "HTTP 200".
  if (FolderId == 0) {
    if (Start->OnDone) Start->OnDone(0, ErrorTextOf(Response));
    return;
  }
  // Kept for FindOrCreateFolder, which compares the children's parent with it and creates a
  // missing folder under it.
  Start->ParentId = FolderId;
  SendRequest("GET", "/api/drive/" + std::to_string(FolderId) + "?type=" + std::to_string(FolderType) + "&list=true",
              {},
              [Weak = WeakThis(), Start](const FLumivaleResponse& Listing) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->FindOrCreateFolder(Listing, Start);
              },
              nullptr, {});
}

// A failed or unreadable listing is not an error here: it leaves no children to search, and the
// folder is created as if none had matched. A real problem then shows in the answer to that
// creation.
void ULumivalePlatform::FindOrCreateFolder(const FLumivaleResponse& Response,
                                           std::shared_ptr<FLumivaleUploadStart> Start) {
  const auto Object = Response.Ok ? ParseAnswerObject(Response) : std::nullopt;
  const FJsonValue* Children = Object ? FJson::GetArray(*Object, "children") : nullptr;
  if (Children) {
    for (const FJsonValue& Child : *Children) {
      if (!Child.is_object()) continue;
      const FJsonValue* Name = FJson::Find(Child, "name");
      if (!Name || !Name->is_string() || !FJson::EqualsIgnoreCase(Name->get_ref<const std::string&>(), Start->FolderName))
        continue;
      const FJsonValue* Parent = FJson::Find(Child, "parent_id");
      // Only a numeric parent that differs rules a child out. A child without "parent_id" is taken
      // to belong to the folder that was listed.
      if (Parent && Parent->is_number() && JsonInt64Of(Child, "parent_id").value_or(0) != Start->ParentId) continue;
      const int64_t Id = JsonIdOf(&Child);
      if (Id >= 1) return StartUpload(Id, Start);
      break;  // the first match is the folder; one without a usable id means making a new one
    }
  }
  FLumivaleJsonObject Body;
  Body["name"] = Start->FolderName;
  Body["type_id"] = FolderType;
  SendRequest("POST", "/api/drive/" + std::to_string(Start->ParentId), {MakeJsonText(Body), {}, false},
              [Weak = WeakThis(), Start](const FLumivaleResponse& Created) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnFolderCreated(Created, Start);
              },
              nullptr, {});
}

void ULumivalePlatform::OnFolderCreated(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadStart> Start) {
  const int64_t FolderId = AnsweredId(Response);
  if (FolderId != 0) return StartUpload(FolderId, Start);
  if (Start->OnDone) Start->OnDone(0, ErrorTextOf(Response));
}

// Both ways to a folder, found or created, meet here. A size of 0 or less ends the upload before
// the server is asked, so a session is only opened for at least one byte.
void ULumivalePlatform::StartUpload(int64_t FolderId, std::shared_ptr<FLumivaleUploadStart> Start) {
  const int64_t Size = FFileHelper::FileSize(Start->FilePath);
  if (Size <= 0) {
    if (Start->OnDone) Start->OnDone(0, "the file is missing");
    return;
  }
  FLumivaleJsonObject Body;
  Body["name"] = FileNameOf(Start->FilePath);
  Body["parent_id"] = FolderId;
  Body["size"] = Size;
  // The size announced to the server is also the one the chunk loop runs to. A file that grows
  // meanwhile is still sent only up to this length.
  Start->Size = Size;
  SendRequest("POST", "/api/drive/uploads", {MakeJsonText(Body), {}, false},
              [Weak = WeakThis(), Start](const FLumivaleResponse& Created) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnUploadCreated(Created, Start);
              },
              nullptr, {});
}

// Turns the finished preparation into a session, whose Offset and Retries drive the rest of the
// upload.
void ULumivalePlatform::OnUploadCreated(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadStart> Start) {
  const auto Object = Response.Ok ? ParseAnswerObject(Response) : std::nullopt;
  const FJsonValue* Id = Object ? FJson::Find(*Object, "upload_id") : nullptr;
  if (!Id || !Id->is_string()) {
    if (Start->OnDone) Start->OnDone(0, ErrorTextOf(Response));
    return;
  }
  auto Session = std::make_shared<FLumivaleUploadSession>();
  Session->FilePath = Start->FilePath;
  Session->UploadId = Id->get<std::string>();
  Session->Size = Start->Size;
  Session->OnDone = Start->OnDone;
  Session->OnProgress = Start->OnProgress;
  // Remembers which sign-in session the upload belongs to. OnChunkRead and the retry timer compare
  // it with the current number and drop the upload when it has changed.
  Session->Generation = SessionGeneration;
  ContinueUpload(Session);
}

// The loop of the upload, entered after the session is created, after each accepted chunk and
// after each recovery query. Offset alone decides the next step: a file of two and a half chunks
// gives two full chunks, one of half the length, and then the finish request.
void ULumivalePlatform::ContinueUpload(std::shared_ptr<FLumivaleUploadSession> Session) {
  if (Session->Offset < Session->Size) {
    const int64_t Offset = Session->Offset;
    const int64_t Length = std::min(Session->Size - Offset, UploadChunkBytes);
    // Reading may block, so it runs on the pool and its result is posted back to the game thread.
    // Path, offset and length are copied into the task so that the worker need not look into the
    // session.
    FThreadPool::Get().Post([Weak = WeakThis(), Session, Path = Session->FilePath, Offset, Length] {
      // Only the file and this buffer are touched here; the session stays with the game thread.
      std::vector<uint8_t> Bytes(static_cast<size_t>(Length));
      const bool bOk = FFileHelper::ReadFileRange(Path, Offset, Bytes);
      FGameThreadTasks::Post([Weak, Session, bOk, Offset, Bytes = std::move(Bytes)]() mutable {
        if (ULumivalePlatform* Self = Weak.Get()) Self->OnChunkRead(Session, bOk, Offset, std::move(Bytes));
      });
    });
    return;
  }
  SendRequest("POST", UploadPath(*Session) + "/finish", {},
              [Weak = WeakThis(), Session](const FLumivaleResponse& Response) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnUploadFinished(Response, Session);
              },
              nullptr, {});
}

void ULumivalePlatform::OnChunkRead(std::shared_ptr<FLumivaleUploadSession> Session, bool bOk, int64_t Offset,
                                    std::vector<uint8_t> Bytes) {
  // The session ended while the chunk was read: the upload stops without a word.
  if (Session->Generation != SessionGeneration || bUpdateRequired) return;
  if (!bOk) {
    if (Session->OnDone) Session->OnDone(0, "the file could not be read");
    return;
  }
  PutUploadChunk(Session, Offset, std::move(Bytes));
}

// The offset travels in the query and the bytes as a raw body. A slow line may take as long as it
// needs, provided data keeps moving.
void ULumivalePlatform::PutUploadChunk(std::shared_ptr<FLumivaleUploadSession> Session, int64_t Offset,
                                       std::vector<uint8_t> Bytes) {
  FLumivaleRequestOptions Options;
  Options.TimeoutKind = ELumivaleTimeoutKind::OneMinuteWithoutData;
  // Must be taken before the move below empties Bytes; OnChunkAnswered advances the offset by it.
  const auto Length = static_cast<int64_t>(Bytes.size());
  FLumivaleRequestBody Body;
  Body.Bytes = std::move(Bytes);
  Body.Raw = true;
  SendRequest("PUT", UploadPath(*Session) + "?offset=" + std::to_string(Offset), Body,
              [Weak = WeakThis(), Session, Length](const FLumivaleResponse& Response) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnChunkAnswered(Response, Session, Length);
              },
              nullptr, Options);
}

// An accepted chunk moves the upload on, a refusal ends it, and any other failure leads to a wait
// and a query.
void ULumivalePlatform::OnChunkAnswered(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadSession> Session,
                                        int64_t Length) {
  if (Response.Ok) {
    Session->Offset += Length;
    // Retries counts failures in a row, so an accepted chunk restores the full allowance.
    Session->Retries = 0;
    if (Session->OnProgress) Session->OnProgress(Session->Offset, Session->Size);
    return ContinueUpload(Session);
  }
  // Waiting would not change these answers, so they end the upload at once without using up
  // retries.
  if (Response.Status == 401 || Response.Status == 403 || Response.Status == 404) {
    if (Session->OnDone) Session->OnDone(0, ErrorTextOf(Response));
    return;
  }
  Session->Retries += 1;
  if (Session->Retries > UploadMostRetries) {
    if (Session->OnDone) Session->OnDone(0, ErrorTextOf(Response));
    return;
  }
  const int32_t Step = UploadRandomStep ? UploadRandomStep() : DefaultRandomStep();
  const auto WaitSeconds = static_cast<float>(UploadRetryWaitSeconds(Session->Retries, Step));
  // The chunk may have arrived although its answer was lost, so the server is asked what it holds
  // before anything is sent again. Returning false makes the ticker fire once only.
  FTSTicker::GetCoreTicker().AddTicker(
      [Weak = WeakThis(), Session](float) {
        ULumivalePlatform* Self = Weak.Get();
        if (Self && Session->Generation == Self->SessionGeneration) Self->QueryUpload(Session);
        return false;
      },
      WaitSeconds);
}

void ULumivalePlatform::QueryUpload(std::shared_ptr<FLumivaleUploadSession> Session) {
  SendRequest("GET", UploadPath(*Session), {},
              [Weak = WeakThis(), Session](const FLumivaleResponse& Response) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnUploadQueried(Response, Session);
              },
              nullptr, {});
}

// A failed query leaves Offset as it was, and ContinueUpload sends the same chunk again; if that
// fails too, OnChunkAnswered counts the next retry.
void ULumivalePlatform::OnUploadQueried(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadSession> Session) {
  const auto Object = Response.Ok ? ParseAnswerObject(Response) : std::nullopt;
  const FJsonValue* Received = Object ? FJson::Find(*Object, "received") : nullptr;
  if (Received && Received->is_number()) {
    // The server's count wins in either direction, but never past the size being sent.
    const int64_t Held = std::clamp<int64_t>(JsonInt64Of(*Object, "received").value_or(0), 0, Session->Size);
    // With Offset 100 and 140 bytes held, the lost chunk did arrive: sending resumes at 140 with
    // fresh retries. A count of 100 or less keeps the retries used so far, so a server that makes
    // no progress exhausts them.
    if (Held > Session->Offset) Session->Retries = 0;
    Session->Offset = Held;
  }
  ContinueUpload(Session);
}

// A failed finish is reported and not retried. The minimum below keeps a positive id from ever
// standing beside an error text.
void ULumivalePlatform::OnUploadFinished(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadSession> Session) {
  const int64_t Id = AnsweredId(Response);
  if (!Session->OnDone) return;
  if (Response.Ok && Id >= 1) return Session->OnDone(Id, {});
  Session->OnDone(std::min<int64_t>(Id, 0), ErrorTextOf(Response));
}

// Each run of other characters becomes one dash, with none at either end, and only A to Z are
// lowered: "Q3 Report: Été!" gives "q3-report-Été". A title without letters or digits leaves the
// slug empty and the link ends in a slash.
std::string ULumivalePlatform::MakeShareLink(int64_t ResourceId, const std::string& Title) const {
  std::string Slug;
  bool bLastWasDash = false;
  for (char32_t CodePoint : DecodeUtf8(Title)) {
    if (CodePoint >= U'A' && CodePoint <= U'Z') CodePoint += U'a' - U'A';
    if (IsLetterOrDigit(CodePoint)) {
      AppendUtf8(Slug, static_cast<uint32_t>(CodePoint));
      bLastWasDash = false;
    } else if (!Slug.empty() && !bLastWasDash) {
      Slug += '-';
      bLastWasDash = true;
    }
  }
  // Runs are already collapsed, so there is at most one dash to remove.
  if (bLastWasDash) Slug.pop_back();
  return ServerBase + "/v/" + std::to_string(ResourceId) + "/" + Slug;
}

void ULumivalePlatform::GrantReadPermission(int64_t ResourceId, std::function<void(bool bGranted)> Done) {
  FLumivaleJsonObject Body;
  Body["user_id"] = 1;
  Body["permission"] = "READ";
  SendRequest("POST", "/api/resources/" + std::to_string(ResourceId) + "/permissions", {MakeJsonText(Body), {}, false},
              [Weak = WeakThis(), Done = std::move(Done)](const FLumivaleResponse& Response) {
                // A 409 Conflict counts as granted. Done is not called once the client is gone.
                if (Weak.Get() && Done) Done(Response.Ok || Response.Status == 409);
              },
              nullptr, {});
}
