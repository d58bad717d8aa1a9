// Threads: created with a body that returns an exit code; the handle is waitable
// and becomes signalled when the body has returned.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/sync/sync.h"

namespace platform {

inline constexpr const char* FAULT_CREATE_THREAD = "threads.CreateThread";
inline constexpr uint32_t STILL_ACTIVE = 259;

class Thread : public WaitHandle {
public:
    Thread() = default;
    // Starts the body on a new thread. Fails (invalid handle, last error set)
    // when the system cannot create one or a test made it fail.
    static Thread Create(std::function<uint32_t()> body);
    // STILL_ACTIVE while the body runs, its result afterwards.
    bool GetExitCode(uint32_t& code) const;
    // Waits for the body to end; Signalled once it has.
    WaitStatus Join(uint32_t timeoutMs) const { return Wait(*this, timeoutMs); }

private:
    using WaitHandle::WaitHandle;
};

}  // namespace platform
