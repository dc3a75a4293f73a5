// The download benchmark's yardstick for memory: the least a GUI program
// under the same Wine costs. Opens one window, paints it once, prints
// "peak-working-set <bytes>" (the process's peak working set) and exits.
// The start-up benchmark's yardstick too: its first paint is marked the way
// the installer marks its own.
#include <winsock2.h>

#include <windows.h>

#include <psapi.h>

#include <cstdio>

#include "sys/StartupTimes.h"

namespace {

constexpr wchar_t kClassName[] = L"TarvelBenchWindow";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return ::DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(window, &paint);
    ::FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::TextOutW(dc, 8, 8, L"bench", 5);
    ::EndPaint(window, &paint);
    static CFirstPaintMark firstPaint;
    firstPaint.Mark();
    return 0;
}

}  // namespace

int wmain() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    if (::RegisterClassW(&windowClass) == 0) return 1;
    HWND window = ::CreateWindowExW(0, kClassName, L"bench", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400,
                                    300, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return 1;
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&message);
    ::DestroyWindow(window);

    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 1;
    std::printf("peak-working-set %llu\n", static_cast<unsigned long long>(counters.PeakWorkingSetSize));
    return 0;
}
