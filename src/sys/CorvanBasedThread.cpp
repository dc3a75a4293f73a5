/*
 * Wraps a Win32 thread that the constructor creates suspended. A derived constructor calls
 * StartThread once its own members exist, so Run never sees a half-built object. A stop is
 * cooperative: StopAndWait sets the stop event and then joins the thread. Derived destructors call
 * it themselves, because Run belongs to the derived part, which is already gone when this
 * destructor runs.
 */
#include "sys/CorvanBasedThread.h"

#include "sys/CorvanError.h"

CCorvanBasedThread::CCorvanBasedThread(size_t stackReserveBytes)
    : handle_(::CreateThread(nullptr, stackReserveBytes, &CCorvanBasedThread::Entry, this,
                             CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)) {}

CCorvanBasedThread::~CCorvanBasedThread() {
    if (!handle_) return;
    WaitForExit();
    handle_.Reset();
}

bool CCorvanBasedThread::IsRunning() const noexcept {
    return handle_ && ::WaitForSingleObject(handle_.Get(), 0) == WAIT_TIMEOUT;
}

void CCorvanBasedThread::StartThread() {
    if (!handle_) throw CorvanError("Can't create thread");
    startPending_ = false;
    ::ResumeThread(handle_.Get());
}

void CCorvanBasedThread::StopAndWait() noexcept {
    stop_.Set();
    WaitForExit();
}

void CCorvanBasedThread::WaitForExit() noexcept {
    if (!handle_) return;
    // Still pending: the entry sees the flag and ends without calling Run().
    if (startPending_) ::ResumeThread(handle_.Get());
    ::WaitForSingleObject(handle_.Get(), INFINITE);
}

DWORD WINAPI CCorvanBasedThread::Entry(void* self) {
    auto* thread = static_cast<CCorvanBasedThread*>(self);
    // Returns -1 without calling Run when the thread is resumed only so that it can end.
    if (thread->startPending_) return static_cast<DWORD>(-1);
    return thread->Run();
}
