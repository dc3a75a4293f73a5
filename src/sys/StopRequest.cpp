/*
 * Set stores the flag before signalling the manual-reset event. A Pause woken by it therefore sees
 * IsSet true, and every later Pause returns at once.
 */
#include "sys/StopRequest.h"

#include <algorithm>

namespace {

// How often a pause without its event looks at the request.
constexpr uint32_t kFallbackSliceMs = 50;

}  // namespace

CStopRequest::CStopRequest() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void CStopRequest::Set() noexcept {
    set_ = true;
    if (event_) ::SetEvent(event_.Get());
}

bool CStopRequest::Pause(uint32_t ms) const noexcept {
    if (event_) {
        ::WaitForSingleObject(event_.Get(), ms);
        return IsSet();
    }
    // Slices are at most 50 ms: 120 ms sleeps 50, 50, 20.
    for (uint32_t left = ms; left > 0 && !IsSet();) {
        const uint32_t slice = std::min(left, kFallbackSliceMs);
        ::Sleep(slice);
        left -= slice;
    }
    return IsSet();
}
