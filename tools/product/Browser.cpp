// standin-chrome.exe: the stand-in for the user's web browser. Tests register
// it as the default browser and the handler of web addresses in their Wine
// prefix, so that an address the installer opens lands in the stand-in log
// instead of reaching a real browser; its file name is one the installer's
// browser rules count as a browser's. It opens nothing: it records its command
// line and exits at once. Started with "--stay <seconds>" it stays running
// that long (at most a minute) without a window, as a browser the user was
// already working with.
#include <winsock2.h>

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "StandInLog.h"

namespace {

constexpr wchar_t kStaySwitch[] = L"--stay";
constexpr long kMaxStaySeconds = 60;

DWORD StayMilliseconds() {
    if (__argc != 3 || std::wcscmp(__wargv[1], kStaySwitch) != 0) return 0;
    long seconds = std::wcstol(__wargv[2], nullptr, 10);
    if (seconds < 0) seconds = 0;
    if (seconds > kMaxStaySeconds) seconds = kMaxStaySeconds;
    return static_cast<DWORD>(seconds) * 1000;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    StandInLogLine(L"browser").Text("command_line", ::GetCommandLineW()).Append();
    const DWORD stay = StayMilliseconds();
    if (stay > 0) ::Sleep(stay);
    return 0;
}
