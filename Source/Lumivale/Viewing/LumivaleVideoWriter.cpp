/*
 * Passes frames to an encoder that lives on one worker thread. Open must come first, since it
 * makes the worker; after it, logo, frames and the end of the file travel as queued tasks and take
 * effect in that order. Those tasks hold a shared pointer to the writer, so it must be owned by a
 * std::shared_ptr and stays alive until they have run. The encoder state has no lock because it is
 * touched on the worker only.
 */
#include "Viewing/LumivaleVideoWriter.h"

#include <cstring>
#include <filesystem>

#include "Capture/Mp4Encoder.h"
#include "Loop/GameThreadTasks.h"
#include "Viewing/LumivaleThumbnail.h"
#include "Viewing/LumivaleVideoThread.h"

FLumivaleVideoWriter::FLumivaleVideoWriter() = default;

FLumivaleVideoWriter::~FLumivaleVideoWriter() {
  if (!Worker) return;
  if (Worker->IsWorkerThread()) {
    // The last task let go of the writer: close here, and let the game thread join the worker
    // (a thread cannot wait for itself).
    Encoder.reset();
    Worker->RequestStop();
    std::shared_ptr<FLumivaleVideoThread> Ending(Worker.release());
    FGameThreadTasks::Post([Ending] {});
    return;
  }
  // Captures this, as shared_from_this cannot be used in a destructor; waiting for the task keeps
  // the object valid.
  Worker->RunAndWait([this] { Encoder.reset(); });
  Worker.reset();
}

bool FLumivaleVideoWriter::Open(const std::string& Path) {
  std::error_code Ignored;
  std::filesystem::remove(Path, Ignored);
  Worker = std::make_unique<FLumivaleVideoThread>();
  bool bOk = false;
  Worker->RunAndWait([this, &Path, &bOk] { OpenOnWorker(Path, bOk); });
  return bOk;
}

void FLumivaleVideoWriter::OpenOnWorker(const std::string& Path, bool& bOutOk) {
  EMp4Error Error = EMp4Error::None;
  Encoder = FMp4Encoder::Open(Path, FMp4Settings{VideoWidth, VideoHeight, 30, 10'000'000}, Error);
  bOutOk = Encoder != nullptr;
}

void FLumivaleVideoWriter::SetPlacedLogo(FLumivalePlacedLogo Placed) {
  if (!Worker) return;
  auto Shared = std::make_shared<const FLumivalePlacedLogo>(std::move(Placed));
  // Set by a task, so frames queued earlier go without this logo.
  Worker->Enqueue([Self = shared_from_this(), Shared] { Self->PlacedLogo = Shared; });
}

bool FLumivaleVideoWriter::WriteFrame(std::vector<uint8_t> Frame, double Seconds) {
  if (!Worker) return false;
  // The place is claimed before the test, so two threads cannot both take the last one: with 8
  // frames queued, fetch_add returns 8 and the claim is undone.
  if (QueuedFrames.fetch_add(1) >= MaxQueuedFrames) {
    QueuedFrames.fetch_sub(1);
    DroppedFrames.fetch_add(1);
    return false;
  }
  Worker->Enqueue([Self = shared_from_this(), Frame = std::move(Frame), Seconds]() mutable {
    Self->WriteFrameOnWorker(Frame, Seconds);
    Self->QueuedFrames.fetch_sub(1);
  });
  return true;
}

void FLumivaleVideoWriter::WriteFrameOnWorker(std::vector<uint8_t>& Frame, double Seconds) {
  // Written this way round, the test also turns away a not-a-number time; LastTime starts at -1,
  // so 0 passes.
  if (bFailed || !Encoder || !(Seconds > LastTime)) return;
  if (Frame.size() != static_cast<size_t>(VideoRowBytes) * VideoHeight) return;
  if (PlacedLogo && PlacedLogo->bValid) StampLogo(Frame, VideoRowBytes, *PlacedLogo);
  // Comes after the stamp, so the poster shows the logo too.
  if (!bFrameWritten) {
    std::vector<FColor> Colours(Frame.size() / 4);
    std::memcpy(Colours.data(), Frame.data(), Frame.size());
    Poster = MakeThumbnail(Colours, VideoWidth, VideoHeight);
  }
  if (Encoder->WriteFrame(Frame.data(), VideoRowBytes, Seconds) != EMp4Error::None) {
    bFailed = true;
    return;
  }
  bFrameWritten = true;
  LastTime = Seconds;
}

void FLumivaleVideoWriter::Finish(std::function<void(bool bOk, std::vector<FColor> Poster)> Continuation) {
  if (!Worker) {
    FGameThreadTasks::Post([Continuation = std::move(Continuation)] { Continuation(false, {}); });
    return;
  }
  Worker->Enqueue([Self = shared_from_this(), Continuation = std::move(Continuation)]() mutable {
    bool bOk = false;
    if (Self->Encoder) {
      // The stream is finished only when a frame was written and none failed; otherwise the
      // short-circuit skips the call.
      bOk = Self->bFrameWritten && !Self->bFailed && Self->Encoder->Finish() == EMp4Error::None;
      Self->Encoder.reset();  // an unfinished file is removed here
    }
    FGameThreadTasks::Post([Continuation = std::move(Continuation), bOk, Poster = std::move(Self->Poster)]() mutable {
      Continuation(bOk, std::move(Poster));
    });
  });
}
