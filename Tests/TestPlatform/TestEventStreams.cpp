/*
 * Keeps server-sent event streams open and tells each one when its model's version changes. Every
 * stream remembers the serial numbers it last saw; the control methods raise the shared ones under
 * the mutex and wake all waiters, which then compare. The same condition variable also wakes
 * callers waiting for stream counts. VersionOf and the sends during streaming run without the
 * lock, so a slow client does not hold up the others.
 */
#include "TestEventStreams.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

namespace {
using FClock = std::chrono::steady_clock;

// What one stream has said so far.
struct FStreamState {
  bool bConnectedSent = false;
  std::string Version;
  // Last serials seen; a difference from the shared ones means something happened since.
  uint64_t CloseSerial = 0;
  uint64_t ChangeSerial = 0;
  FClock::time_point NextKeepAlive;
};

bool Send(httplib::DataSink& Sink, const std::string& Text) { return Sink.write(Text.data(), Text.size()); }
}  // namespace

void FTestEventStreams::Serve(httplib::Response& Res, std::function<std::string()> VersionOf) {
  // Shared, because the content provider goes on using it after Serve has returned.
  auto State = std::make_shared<FStreamState>();
  {
    std::lock_guard Lock(Mutex);
    ++Open;
    ++Served;
    // Starting from the current serials keeps earlier closes and changes from affecting a new
    // stream.
    State->CloseSerial = CloseSerial;
    State->ChangeSerial = ChangeSerial;
    Changed.notify_all();
  }
  State->Version = VersionOf();
  Res.set_header("Cache-Control", "no-cache");
  Res.set_chunked_content_provider(
      "text/event-stream",
      [this, State, VersionOf](size_t, httplib::DataSink& Sink) {
        // The server calls this again and again; a call sends at most one message, and returning
        // false breaks the stream off.
        std::unique_lock Lock(Mutex);
        if (!State->bConnectedSent) {
          State->bConnectedSent = true;
          State->NextKeepAlive = FClock::now() + std::chrono::duration_cast<FClock::duration>(
                                                     std::chrono::duration<double>(KeepAliveSeconds));
          // Copied while locked, as the send below runs unlocked.
          const bool bCloseNow = bCloseAtOnce;
          Lock.unlock();
          if (!Send(Sink, "event: connected\ndata: {}\n\n")) return false;
          if (bCloseNow) Sink.done();
          return true;
        }
        // Wakes for a change, a close, the stop, or the next keep-alive.
        Changed.wait_until(Lock, State->NextKeepAlive, [&] {
          return bStopping || CloseSerial != State->CloseSerial || ChangeSerial != State->ChangeSerial;
        });
        if (bStopping) return false;
        if (CloseSerial != State->CloseSerial) {
          Lock.unlock();
          // Ends the response in an orderly way, unlike the false returned on a stop.
          Sink.done();
          return true;
        }
        const double KeepAlive = KeepAliveSeconds;
        // Stored before the version is read, so a change arriving during VersionOf wakes the
        // stream again.
        State->ChangeSerial = ChangeSerial;
        Lock.unlock();
        const std::string Version = VersionOf();
        // Several notifications may merge into one wake-up, and one without a new version sends no
        // event. A keep-alive wake-up also checks the version.
        if (Version != State->Version) {
          State->Version = Version;
          return Send(Sink, "event: model.changed\ndata: {\"version\":\"" + Version + "\"}\n\n");
        }
        if (FClock::now() >= State->NextKeepAlive) {
          State->NextKeepAlive =
              FClock::now() + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(KeepAlive));
          return Send(Sink, ": keep-alive\n\n");
        }
        return true;
      },
      [this](bool) {
        // Runs when the response is released, however it ended, and balances the count raised in
        // Serve.
        std::lock_guard Lock(Mutex);
        --Open;
        Changed.notify_all();
      });
}

void FTestEventStreams::NotifyChanged() {
  std::lock_guard Lock(Mutex);
  ++ChangeSerial;
  Changed.notify_all();
}

// Ends the streams registered so far; later ones start from the new serial and stay open.
void FTestEventStreams::CloseAll() {
  std::lock_guard Lock(Mutex);
  ++CloseSerial;
  Changed.notify_all();
}

// Wakes nobody: a waiting stream keeps its current deadline and uses the new interval from the
// next one on.
void FTestEventStreams::SetKeepAliveSeconds(double Seconds) {
  std::lock_guard Lock(Mutex);
  KeepAliveSeconds = Seconds;
}

// Read at a stream's first message, so streams already connected are unaffected.
void FTestEventStreams::SetCloseAtOnce(bool bClose) {
  std::lock_guard Lock(Mutex);
  bCloseAtOnce = bClose;
}

void FTestEventStreams::Stop() {
  std::lock_guard Lock(Mutex);
  bStopping = true;
  Changed.notify_all();
}

int FTestEventStreams::CountOpen() const {
  std::lock_guard Lock(Mutex);
  return Open;
}

int FTestEventStreams::CountServed() const {
  std::lock_guard Lock(Mutex);
  return Served;
}

// Needs the exact number, as streams come and go; on timeout it returns whether the count matches
// at that moment.
bool FTestEventStreams::WaitForOpen(int Count, double TimeoutSeconds) const {
  std::unique_lock Lock(Mutex);
  return Changed.wait_for(Lock, std::chrono::duration<double>(TimeoutSeconds), [&] { return Open == Count; });
}

// At least Count is enough here, because Served only grows and may pass the number before the
// waiter wakes.
bool FTestEventStreams::WaitForServed(int Count, double TimeoutSeconds) const {
  std::unique_lock Lock(Mutex);
  return Changed.wait_for(Lock, std::chrono::duration<double>(TimeoutSeconds), [&] { return Served >= Count; });
}
