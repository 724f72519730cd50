#include "Security/SecureRandom.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>

namespace {
std::atomic<bool> GFailForTesting{false};
}

bool FSecureRandom::Fill(uint8_t* Data, size_t Size) {
  if (GFailForTesting.load()) return false;
  size_t Done = 0;
  while (Done < Size) {
    // Blocks only until the pool is initialised at boot; short reads and EINTR are retried.
    const ssize_t Got = getrandom(Data + Done, Size - Done, 0);
    if (Got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Done += static_cast<size_t>(Got);
  }
  return true;
}

std::vector<uint8_t> FSecureRandom::Bytes(size_t Count) {
  std::vector<uint8_t> Out(Count);
  if (!Fill(Out.data(), Out.size())) return {};
  return Out;
}

void FSecureRandom::SetFailForTesting(bool bFail) { GFailForTesting.store(bFail); }
