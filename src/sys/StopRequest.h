// A thread's stop request: set once by the thread's owner, read by the thread
// without a lock. The thread's pauses and socket waits watch it, so a stopped
// thread leaves whatever it waits for within one wait slice.
#pragma once

#include <atomic>
#include <cstdint>

#include "sys/Win32Handle.h"

class CStopRequest {
public:
    CStopRequest();
    CStopRequest(const CStopRequest&) = delete;
    CStopRequest& operator=(const CStopRequest&) = delete;

    void Set() noexcept;
    bool IsSet() const noexcept { return set_.load(); }
    // Sleeps up to ms, less when the request is set meanwhile; answers IsSet().
    bool Pause(uint32_t ms) const noexcept;

private:
    std::atomic<bool> set_{false};
    // Manual-reset, signalled by Set: what Pause waits on. Without it (its
    // creation failed) Pause sleeps in short slices instead.
    KernelHandle event_;
};
