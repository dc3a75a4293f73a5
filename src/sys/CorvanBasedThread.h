// Base of every worker thread.
//
// Threading rules: the thread is created suspended by this base and resumed by
// the most-derived constructor, which calls StartThread() as its last step, so
// Run() never sees a half-built object. A thread that was never started ends
// with exit code -1 without calling Run(). A constructor whose thread could
// not be created throws from StartThread(), so no owner waits for a thread
// that does not exist.
//
// Cancel: the base holds the stop request. Run() polls it, pauses with
// PauseUnlessStopped() and hands it to the sockets it waits on; each
// subclass's destructor calls StopAndWait() before this base is destroyed.
// Nothing waits for a thread with a time-out or ends one forcibly: a thread
// ended while it holds a lock (the heap's among them) would hang the process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sys/StopRequest.h"
#include "sys/Win32Handle.h"

class CCorvanBasedThread {
public:
    virtual ~CCorvanBasedThread();
    CCorvanBasedThread(const CCorvanBasedThread&) = delete;
    CCorvanBasedThread& operator=(const CCorvanBasedThread&) = delete;

    // The thread's body; its result becomes the thread's exit code.
    virtual uint32_t Run() = 0;

    HANDLE GetThreadHandle() const noexcept { return handle_.Get(); }
    bool IsRunning() const noexcept;

protected:
    // stackReserveBytes 0 takes the executable's default.
    explicit CCorvanBasedThread(size_t stackReserveBytes = 0);

    // Last step of the most-derived constructor; "Can't create thread" when
    // the system gave no thread.
    void StartThread();

    const CStopRequest& StopRequest() const noexcept { return stop_; }
    bool StopRequested() const noexcept { return stop_.IsSet(); }
    // Sleeps up to ms, less once a stop is requested; answers StopRequested().
    bool PauseUnlessStopped(uint32_t ms) const noexcept { return stop_.Pause(ms); }

    // For destructors: asks Run() to stop and waits for the thread to end.
    void StopAndWait() noexcept;
    // Waits without time-out; a never-started thread is released first.
    void WaitForExit() noexcept;

private:
    static DWORD WINAPI Entry(void* self);

    std::atomic<bool> startPending_{true};
    CStopRequest stop_;
    KernelHandle handle_;
};
