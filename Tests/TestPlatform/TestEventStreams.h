#pragma once
// The test platform's live events streams: each one held open on a server thread, saying
// "connected" first, "model.changed" whenever the version of the model it watches moves on, and a
// comment line as a keep-alive every few seconds (10 by default), until it is closed on command,
// the platform stops or the client goes away. Fault switch: close every stream right after
// "connected". Safe to call from any thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace httplib {
struct Response;
}

class FTestEventStreams {
 public:
  // Answers Res with a stream that watches the version VersionOf reads.
  void Serve(httplib::Response& Res, std::function<std::string()> VersionOf);
  // A version changed somewhere: every stream looks at its own again.
  void NotifyChanged();
  // Ends every open stream (each ends its answer properly).
  void CloseAll();
  void SetKeepAliveSeconds(double Seconds);
  void SetCloseAtOnce(bool bClose);
  void Stop();

  int CountOpen() const;
  int CountServed() const;
  bool WaitForOpen(int Count, double TimeoutSeconds) const;
  bool WaitForServed(int Count, double TimeoutSeconds) const;

 private:
  mutable std::mutex Mutex;
  mutable std::condition_variable Changed;
  uint64_t ChangeSerial = 0;
  uint64_t CloseSerial = 0;
  double KeepAliveSeconds = 10;
  bool bCloseAtOnce = false;
  bool bStopping = false;
  int Open = 0;
  int Served = 0;
};
