#pragma once
#include <cstdint>

// The login session of this process (/proc/self/sessionid); 0 when it cannot be read or is unset,
// so names built from it keep one instance per session as the system's sessions do.
uint32_t GetCurrentSessionId();
