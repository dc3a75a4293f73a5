// Which program opens a web address for the user, in this order of
// preference: the browser that launched the installer, the browser whose
// download folder holds the installer, a browser that was already running
// when the installer file was written (the default browser first), and last
// the system's own handler for the address. Platform-free: the system queries
// (sys/Browser.h) gather the facts and core/UrlOpener.h acts on the choice.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How the program was chosen; also the value the installer reports.
enum LaunchAppType : int32_t {
    kLaunchDefaultHandler = 0,
    kLaunchLaunchingBrowser = 1,
    kLaunchRunningBrowser = 2,
    kLaunchDownloadingBrowser = 3,
};

// The executables counted among the running browsers, in counting order.
inline constexpr std::array<std::wstring_view, 13> kKnownBrowserExecutables = {
    L"360chrome.exe",    L"360se.exe",      L"chrome.exe",        L"MicrosoftEdge.exe", L"browser_broker.exe",
    L"LaunchWinApp.exe", L"QQBrowser.exe",  L"SogouExplorer.exe", L"firefox.exe",       L"liebao.exe",
    L"iexplore.exe",     L"ChromeCore.exe", L"UCBrowser.exe",
};

// name (a file name or a whole path) contains a browser's executable name;
// case-sensitive. The legacy Edge broker and launcher do not count.
bool IsBrowserName(std::wstring_view name);

// path names an executable: it ends in ".exe", or it is cut just after its
// first ".exe" (dropping arguments glued to it) and then names an existing
// file.
bool IsUsableLaunchPath(std::wstring& path, const std::function<bool(const std::wstring&)>& isFile);

// The program of a shell "open" command: its first word, or, when that starts
// with a double quote, the words through the first one that ends with a quote,
// without the quotes. Empty for a command without words.
std::wstring ProgramOfCommand(std::wstring_view command);

// text as one argument of a command line, as CommandLineToArgvW and the C
// runtime read it back: in double quotes, with quotes and the backslashes
// before them escaped.
std::wstring QuotedArgument(std::wstring_view text);

// A running process whose executable name is a browser's, as the system
// lists it.
struct BrowserProcess {
    std::wstring fileName;
    uint32_t processId = 0;
    bool listed = false;       // present in the system's process information
    bool suspended = false;    // its first thread waits for a resume
    bool startKnown = false;   // its creation time could be read
    int64_t startSeconds = 0;  // since 1970-01-01 UTC
};

struct BrowserFacts {
    std::wstring url;
    // The full image path of the program that started the installer; may be empty.
    std::wstring launchPath;
    // The installer's own image path.
    std::wstring ownPath;
    // The default browser's program; empty when unknown.
    std::wstring defaultBrowser;
    // When the installer file was last written, in seconds since 1970.
    int64_t installerWrittenSeconds = 0;
    // False when the running processes could not be listed.
    bool processesListed = false;
    std::vector<BrowserProcess> processes;
    std::function<bool(const std::wstring&)> isFile;
    // The install folder registered under an uninstall entry; empty when none.
    std::function<std::wstring(const std::wstring&)> installFolder;
    // A process's full image path; empty when unreadable.
    std::function<std::wstring(uint32_t)> imagePath;
};

struct BrowserLaunch {
    std::wstring file;        // what the shell opens: a program, or a URL or protocol address
    std::wstring parameters;  // the address as one quoted argument when file is a program
    int32_t type = kLaunchDefaultHandler;
    // The known executables met among the running browsers, each counted once,
    // each name followed by one blank.
    int32_t browserCount = 0;
    std::wstring browserNames;
};

BrowserLaunch ChooseBrowserLaunch(const BrowserFacts& facts);
