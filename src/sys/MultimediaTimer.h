// A periodic multimedia timer: the callback runs on the system's timer thread
// once every period until the timer is stopped.
//
// Threading: Start from the owner's thread; Stop from the owner's thread or
// from the callback itself, whichever comes first. Stop from the owner's
// thread returns only once no callback runs any more, so it must never be
// called while holding a lock the callback takes; when the callback has
// stopped the timer itself, that callback may still be finishing.
// The multimedia library is loaded from the system folder on first use.
#pragma once

#include <atomic>
#include <cstdint>

class CMultimediaTimer {
public:
    using Callback = void (*)(void* context);

    CMultimediaTimer() = default;
    ~CMultimediaTimer() { Stop(); }
    CMultimediaTimer(const CMultimediaTimer&) = delete;
    CMultimediaTimer& operator=(const CMultimediaTimer&) = delete;

    // False when the system gives no timer; the callback then never runs.
    bool Start(uint32_t periodMs, Callback callback, void* context);
    void Stop();
    bool IsRunning() const { return id_ != 0; }

    // The multimedia clock in milliseconds; it wraps after 49.7 days.
    static uint32_t Now();

private:
    static void __stdcall Trampoline(unsigned id, unsigned message, uintptr_t self, uintptr_t, uintptr_t);

    std::atomic<uint32_t> id_{0};
    Callback callback_ = nullptr;
    void* context_ = nullptr;
};
