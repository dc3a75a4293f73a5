#include "sys/MultimediaTimer.h"

#include <windows.h>

#include <mmsystem.h>

#include "sys/SystemLibrary.h"

namespace {

using SetEventFunction = MMRESULT(WINAPI*)(UINT, UINT, LPTIMECALLBACK, DWORD_PTR, UINT);
using KillEventFunction = MMRESULT(WINAPI*)(UINT);
using GetTimeFunction = DWORD(WINAPI*)();

// The multimedia library is no KnownDLL: it is loaded by full system-folder
// search only, never from the folder the installer was started from, and kept
// for the life of the process.
struct MultimediaLibrary {
    MultimediaLibrary() {
        const HMODULE module = LoadSystemLibrary(L"winmm.dll");
        if (module == nullptr) return;
        setEvent = Resolve<SetEventFunction>(module, "timeSetEvent");
        killEvent = Resolve<KillEventFunction>(module, "timeKillEvent");
        getTime = Resolve<GetTimeFunction>(module, "timeGetTime");
    }

    template <typename Function>
    static Function Resolve(HMODULE module, const char* name) {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    }

    SetEventFunction setEvent = nullptr;
    KillEventFunction killEvent = nullptr;
    GetTimeFunction getTime = nullptr;
};

const MultimediaLibrary& Library() {
    static const MultimediaLibrary* const library = new MultimediaLibrary;
    return *library;
}

// Resolution in milliseconds: the timer need not be more precise than the
// callback's own pace.
constexpr UINT kResolutionMs = 1000;

}  // namespace

bool CMultimediaTimer::Start(uint32_t periodMs, Callback callback, void* context) {
    Stop();
    const MultimediaLibrary& library = Library();
    if (library.setEvent == nullptr || library.killEvent == nullptr) return false;
    callback_ = callback;
    context_ = context;
    // Synchronous kill: once timeKillEvent returns on another thread, no
    // callback runs or will run, so the context may go away.
    id_ = library.setEvent(periodMs, kResolutionMs, reinterpret_cast<LPTIMECALLBACK>(&Trampoline),
                           reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    return id_ != 0;
}

void CMultimediaTimer::Stop() {
    const uint32_t id = id_.exchange(0);
    if (id != 0) Library().killEvent(id);
}

uint32_t CMultimediaTimer::Now() {
    const MultimediaLibrary& library = Library();
    return library.getTime != nullptr ? library.getTime() : ::GetTickCount();
}

void __stdcall CMultimediaTimer::Trampoline(unsigned, unsigned, uintptr_t self, uintptr_t, uintptr_t) {
    const auto* timer = reinterpret_cast<const CMultimediaTimer*>(self);
    timer->callback_(timer->context_);
}
