/*
 * Reads from the registry, the process list and the file system the facts that BrowserChoice
 * needs, and hands launches to the shell. The default browser is the open command of the http user
 * choice's ProgId, or of the htmlfile class on Windows XP. That command is cut to its program by
 * ProgramOfCommand.
 */
#include "sys/Browser.h"

#include <windows.h>

#include "sys/FileStream.h"
#include "sys/Registry.h"
#include "sys/ShellDispatch.h"
#include "sys/SystemInfo.h"

namespace {

constexpr DWORD kBrowserValueChars = 260;
constexpr wchar_t kHttpUserChoiceKey[] =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice";
constexpr wchar_t kOpenCommandSuffix[] = L"\\shell\\open\\command";
constexpr wchar_t kLegacyHtmlCommandKey[] = L"htmlfile\\shell\\open\\command";
constexpr int32_t kWindowsXp = 0;

// Read access only: since Windows 8 the user's choice key denies its own
// user the right to set values, so asking for more fails to open it.
std::wstring ReadBrowserValue(HKEY root, const std::wstring& path, const wchar_t* name) {
    // On a 64-bit system the native view is read, so the installer sees the keys the shell itself
    // uses.
    const REGSAM access = KEY_READ | (Is64BitSystem() ? KEY_WOW64_64KEY : kView32);
    const RegKey key = OpenRegistryKey(root, path, access);
    if (!key) return {};
    return QueryRegistryText(key.Get(), name, kBrowserValueChars);
}

std::wstring ReadOpenCommand() {
    if (GetWindowsGeneration() == kWindowsXp)
        return ReadBrowserValue(HKEY_CLASSES_ROOT, kLegacyHtmlCommandKey, nullptr);
    const std::wstring progId = ReadBrowserValue(HKEY_CURRENT_USER, kHttpUserChoiceKey, L"ProgId");
    // Without a user choice there is no default browser; the htmlfile class is consulted only on
    // Windows XP.
    if (progId.empty()) return {};
    return ReadBrowserValue(HKEY_CLASSES_ROOT, progId + kOpenCommandSuffix, nullptr);
}

}  // namespace

bool GetDefaultBrowserPath(std::wstring& path) {
    const std::wstring command = ReadOpenCommand();
    if (command.empty()) return false;
    path = ProgramOfCommand(command);
    return !path.empty();
}

bool ListBrowserProcesses(std::vector<BrowserProcess>& processes) {
    std::vector<ProcessEntry> entries;
    if (!ListProcesses([](const std::wstring& name) { return IsBrowserName(name); }, entries)) return false;
    for (const ProcessEntry& entry : entries) {
        BrowserProcess process;
        process.fileName = entry.fileName;
        process.processId = entry.processId;
        // listed records whether the suspension query succeeded; a process failing it or the time
        // query is still returned, but the chooser ignores it.
        process.listed = IsProcessSuspended(entry.processId, process.suspended);
        process.startKnown = GetProcessStartTime(entry.processId, process.startSeconds);
        processes.push_back(std::move(process));
    }
    return true;
}

int64_t FileLastWriteSeconds(const std::wstring& path) {
    CFileStream file(CorvanFileOpen(kOpenReadShared, path));
    int64_t creation = 0, lastAccess = 0, lastWrite = 0;
    // Returning 0 makes the chooser ignore every running browser, since no start time falls before
    // second 0.
    if (!file.GetFileTimes(creation, lastAccess, lastWrite)) return 0;
    return lastWrite;
}

void ShellOpen(const std::wstring& file, const std::wstring& parameters) {
    OpenUnelevated(file, parameters, L"", SW_SHOWNORMAL);
}
