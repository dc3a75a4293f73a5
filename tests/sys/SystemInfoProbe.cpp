// A child for the system-information tests: exits with the Windows generation
// code it sees, or with "wait" first sleeps until it is ended; with "own" it
// opens its own file by the path it knows itself by and exits with kOwnFileOpened
// (or a code that names the step that failed).
#include <windows.h>

#include <cwchar>

#include "sys/CorvanError.h"
#include "sys/FileStream.h"
#include "sys/FileUtil.h"
#include "sys/SystemInfo.h"
#include "tests/sys/SystemInfoProbe.h"

namespace {

int OpenOwnFile() {
    const std::wstring path = OwnExecutablePath();
    if (!IsFullPath(path)) return kOwnPathNotFull;
    if (_wcsicmp(OwnExecutableFileName().c_str(), kOwnProbeFileName) != 0) return kOwnNameWrong;
    try {
        CFileStream own(CorvanFileOpen(kOpenReadShared, path));
        int64_t created = 0, accessed = 0, written = 0;
        return own.GetFileTimes(created, accessed, written) ? kOwnFileOpened : kOwnTimesUnread;
    } catch (const CorvanError&) {
        return kOwnFileUnopened;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wcscmp(argv[1], L"own") == 0) return OpenOwnFile();
    if (argc > 1 && std::wcscmp(argv[1], L"wait") == 0) ::Sleep(60000);
    return GetWindowsGeneration();
}
