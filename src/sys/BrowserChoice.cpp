/*
 * Decides how to open an address using only the facts it is handed; it makes no system calls
 * itself. ChooseBrowserLaunch tries, in turn, the program that launched the installer, the Edge
 * broker, the download-folder rules and last RunningBrowsers. The first check that yields a launch
 * wins. RunningBrowsers also counts the known browsers it meets, for the report. All name matching
 * is a case-sensitive substring search.
 */
#include "sys/BrowserChoice.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "sys/TextOps.h"

namespace {

// Tested in this order; a name that holds "360chrome.exe" is decided before
// "chrome.exe" is looked at.
constexpr std::wstring_view kBrowserNames[] = {
    L"360chrome.exe", L"360se.exe",  L"SogouExplorer.exe", L"firefox.exe",   L"chrome.exe",        L"ChromeCore.exe",
    L"iexplore.exe",  L"liebao.exe", L"QQBrowser.exe",     L"UCBrowser.exe", L"MicrosoftEdge.exe",
};

// A folder name found in the installer's own path names the browser that downloaded it;
// uninstallEntry is looked up through facts.installFolder, and executable is appended to the
// folder it returns.
struct DownloadFolderRule {
    std::wstring_view folder;  // the browser's default download folder name
    std::wstring_view uninstallEntry;
    std::wstring_view executable;
};

constexpr DownloadFolderRule kDownloadFolderRules[] = {
    {L"360极速浏览器下载", L"360Chrome", L"360chrome.exe"},
    {L"360安全浏览器下载", L"360se6", L"360se.exe"},
    {L"搜狗高速下载", L"SogouExplorer", L"SogouExplorer.exe"},
};

constexpr std::wstring_view kExeExtension = L".exe";
constexpr std::wstring_view kEdgeProtocol = L"microsoft-edge:";
constexpr std::wstring_view kEdgeBroker = L"browser_broker.exe";
constexpr std::wstring_view kLegacyEdge = L"MicrosoftEdge.exe";
constexpr std::wstring_view kLegacyEdgeLauncher = L"LaunchWinApp.exe";

bool Contains(std::wstring_view text, std::wstring_view part) { return text.find(part) != std::wstring_view::npos; }

// Only the last path component counts: "C:\a.b\run" gives an empty extension, while "x.tar.exe"
// gives ".exe".
std::wstring_view ExtensionOf(std::wstring_view path) {
    const size_t nameStart = path.find_last_of(L"\\/");
    const std::wstring_view name = nameStart == std::wstring_view::npos ? path : path.substr(nameStart + 1);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? std::wstring_view() : name.substr(dot);
}

// A blank in the address would otherwise end it and start a switch of the
// browser's own.
BrowserLaunch LaunchProgram(std::wstring program, const std::wstring& url, int32_t type) {
    BrowserLaunch launch;
    launch.file = std::move(program);
    launch.parameters = QuotedArgument(url);
    launch.type = type;
    return launch;
}

BrowserLaunch Launch(std::wstring file, std::wstring parameters, int32_t type) {
    BrowserLaunch launch;
    launch.file = std::move(file);
    launch.parameters = std::move(parameters);
    launch.type = type;
    return launch;
}

bool ChooseByDownloadFolder(const BrowserFacts& facts, BrowserLaunch& launch) {
    for (const DownloadFolderRule& rule : kDownloadFolderRules) {
        if (!Contains(facts.ownPath, rule.folder)) continue;
        std::wstring folder = facts.installFolder ? facts.installFolder(std::wstring(rule.uninstallEntry)) : L"";
        // The first matching rule decides; if its install folder is unknown, the later rules are
        // not tried.
        if (folder.empty()) return false;
        // For example "C:\360se6" becomes "C:\360se6\360se.exe".
        if (folder.back() != L'\\') folder += L'\\';
        launch = LaunchProgram(folder + std::wstring(rule.executable), facts.url, kLaunchDownloadingBrowser);
        return true;
    }
    return false;
}

// Running browsers in ascending process id; only those that were running,
// and not held suspended, before the installer file was written count: the
// user was browsing with them when the download finished.
class RunningBrowsers {
public:
    explicit RunningBrowsers(const BrowserFacts& facts) : facts_(facts) {}

    BrowserLaunch Choose() {
        // Sorted by id, so that emplace, which keeps the first entry per name, records each name's
        // lowest process id.
        std::vector<BrowserProcess> processes = facts_.processes;
        std::sort(processes.begin(), processes.end(),
                  [](const BrowserProcess& a, const BrowserProcess& b) { return a.processId < b.processId; });
        for (const BrowserProcess& process : processes) {
            if (IsConsidered(process)) Consider(process);
        }
        if (!chosen_.file.empty()) {
            chosen_.type = kLaunchRunningBrowser;
        } else if (!firstIdByName_.empty() && facts_.imagePath) {
            chosen_ =
                LaunchProgram(facts_.imagePath(firstIdByName_.begin()->second), facts_.url, kLaunchRunningBrowser);
        }
        // An image path that could not be read would launch nothing.
        if (chosen_.file.empty()) chosen_ = Launch(facts_.url, L"", kLaunchDefaultHandler);
        // The counts are filled in whichever way the launch was chosen.
        chosen_.browserCount = count_;
        chosen_.browserNames = names_;
        return chosen_;
    }

private:
    bool IsConsidered(const BrowserProcess& process) const {
        // Strictly earlier: a browser that started in second 100 does not count for an installer
        // written in second 100.
        return process.listed && !process.suspended && process.startKnown &&
               process.startSeconds < facts_.installerWrittenSeconds;
    }

    void Consider(const BrowserProcess& process) {
        const std::wstring& name = process.fileName;
        const std::wstring& defaultBrowser = facts_.defaultBrowser;
        // Only the first matching process by id sets the choice; later ones are still mapped and
        // counted.
        if (chosen_.file.empty()) {
            // The empty-name guard is needed because an empty part is contained in every text.
            if (!name.empty() && Contains(defaultBrowser, name)) {
                chosen_ = LaunchProgram(defaultBrowser, facts_.url, kLaunchRunningBrowser);
            } else if (Contains(name, kLegacyEdge) && Contains(defaultBrowser, kLegacyEdgeLauncher)) {
                chosen_ = Launch(std::wstring(kEdgeProtocol) + facts_.url, L"", kLaunchRunningBrowser);
            }
        }
        firstIdByName_.emplace(name, process.processId);
        Count(name);
    }

    void Count(const std::wstring& name) {
        // The first known name the process name holds, in kKnownBrowserExecutables order, is
        // counted; chrome.exe and then firefox.exe give count 2 and "chrome.exe firefox.exe ".
        for (size_t i = 0; i < kKnownBrowserExecutables.size(); ++i) {
            if (counted_[i] || !Contains(name, kKnownBrowserExecutables[i])) continue;
            counted_[i] = true;
            names_ += std::wstring(kKnownBrowserExecutables[i]) + L' ';
            ++count_;
            return;
        }
    }

    const BrowserFacts& facts_;
    BrowserLaunch chosen_;
    std::map<std::wstring, uint32_t> firstIdByName_;
    std::array<bool, kKnownBrowserExecutables.size()> counted_{};
    int32_t count_ = 0;
    std::wstring names_;
};

}  // namespace

bool IsBrowserName(std::wstring_view name) {
    return std::any_of(std::begin(kBrowserNames), std::end(kBrowserNames),
                       [&](std::wstring_view browser) { return Contains(name, browser); });
}

bool IsUsableLaunchPath(std::wstring& path, const std::function<bool(const std::wstring&)>& isFile) {
    // "C:\b\chrome.exe --x" has the extension ".exe --x", so it is cut to "C:\b\chrome.exe" and
    // must then pass isFile.
    if (ExtensionOf(path) == kExeExtension) return true;
    const size_t exe = path.find(kExeExtension);
    if (exe != std::wstring::npos) path.resize(exe + kExeExtension.size());
    // Without an isFile callback, only a path that already ends in ".exe" is accepted.
    return isFile && isFile(path);
}

std::wstring QuotedArgument(std::wstring_view text) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
        } else if (c == L'"') {
            // Each run of backslashes before a quote is doubled and the quote escaped: a\" becomes
            // "a\\\"" in the result.
            quoted.append(backslashes + 1, L'\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        quoted += c;
    }
    // Backslashes before the closing quote would escape it.
    quoted.append(backslashes, L'\\');
    return quoted + L'"';
}

std::wstring ProgramOfCommand(std::wstring_view command) {
    const size_t start = command.find_first_not_of(L' ');
    if (start == std::wstring_view::npos) return {};
    command.remove_prefix(start);
    // Without a blank, find returns npos and the whole rest is the program.
    if (command.front() != L'"') return std::wstring(command.substr(0, command.find(L' ')));
    // Through the first word that ends with a quote; blanks inside stay as
    // they are, runs of them too.
    size_t end = command.size();
    for (size_t i = 0; i < command.size(); ++i) {
        // "\"C:\Program Files\x.exe\" \"%1\"" ends after x.exe" and yields C:\Program Files\x.exe;
        // with no closing quote before a blank or the end, the whole rest is taken.
        if (command[i] == L'"' && (i + 1 == command.size() || command[i + 1] == L' ')) {
            end = i + 1;
            break;
        }
    }
    return RemoveAll(command.substr(0, end), L"\"");
}

BrowserLaunch ChooseBrowserLaunch(const BrowserFacts& facts) {
    std::wstring launchPath = facts.launchPath;
    // The launcher must both contain a browser name and pass IsUsableLaunchPath, which may shorten
    // launchPath.
    if (!launchPath.empty() && IsBrowserName(launchPath) && IsUsableLaunchPath(launchPath, facts.isFile)) {
        return LaunchProgram(launchPath, facts.url, kLaunchLaunchingBrowser);
    }
    // The broker is not in kBrowserNames, so it falls through the first check and is caught here.
    if (Contains(launchPath, kEdgeBroker)) {
        return Launch(std::wstring(kEdgeProtocol) + facts.url, L"", kLaunchLaunchingBrowser);
    }
    BrowserLaunch launch;
    if (ChooseByDownloadFolder(facts, launch)) return launch;
    // With no process list, the shell's own handler is used and the browser counts stay 0.
    if (!facts.processesListed) return Launch(facts.url, L"", kLaunchDefaultHandler);
    return RunningBrowsers(facts).Choose();
}
