// Starts a program with exactly the command line it is given, the way the
// installer starts the product's setup program, and waits for it to end:
//   exact_launch.exe <command line> [<show command> [<current folder>]]
// Its exit code is the program's, or kNotStarted (the system's error on
// standard output) when the program could not be started at all.
#include <winsock2.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "sys/Win32Handle.h"

namespace {

constexpr DWORD kWaitMilliseconds = 90 * 1000;
constexpr int kNotStarted = 90;
constexpr int kUsage = 91;
constexpr int kStillRunning = 92;

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 4) return kUsage;
    std::wstring commandLine = argv[1];
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (argc >= 3) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(std::wcstol(argv[2], nullptr, 10));
    }
    const wchar_t* folder = argc >= 4 ? argv[3] : nullptr;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                          &started)) {
        std::printf("not started: error %lu\n", ::GetLastError());
        return kNotStarted;
    }
    KernelHandle process(started.hProcess);
    KernelHandle thread(started.hThread);
    if (::WaitForSingleObject(process.Get(), kWaitMilliseconds) != WAIT_OBJECT_0) return kStillRunning;
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.Get(), &exitCode);
    return static_cast<int>(exitCode);
}
