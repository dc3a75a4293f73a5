// install.exe: the stand-in for the product's setup program, which the
// installer downloads and runs with the silent-installation switches. It
// reads its command line the way such setup programs do, copies the product it
// carries (Tarvel.exe, an RCDATA resource) into the /DIR folder, writes the
// product's uninstall entry where a 32-bit setup program writes it and exits
// with 0. Builds with another TARVEL_STANDIN_OUTCOME refuse with exit code 5
// or take 30 seconds before installing. Every run appends what it received and
// its exit code to the stand-in log.
//
// Exit codes, as setup programs use them: 0 installed, 2 no /DIR folder,
// 4 the installation failed, 5 the refusing build.
#include <winsock2.h>

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "StandInLog.h"
#include "sys/Win32Handle.h"

namespace {

enum class Outcome { kInstall, kRefuse, kSlow };
constexpr Outcome kOutcome = Outcome::TARVEL_STANDIN_OUTCOME;

constexpr int kExitInstalled = 0;
constexpr int kExitNoFolder = 2;
constexpr int kExitInstallFailed = 4;
constexpr int kExitRefused = 5;
constexpr DWORD kSlowMilliseconds = 18 * 1000;

constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{CC98B63F-FEE3-45C3-89F5-C17B49A61F94}_is1";
constexpr wchar_t kProductFile[] = L"Tarvel.exe";
constexpr wchar_t kFolderSwitch[] = L"/DIR=";
constexpr const wchar_t* kKnownSwitches[] = {L"/SILENT",  L"/VERYSILENT",   L"/SP-",
                                             L"/NOICONS", L"-NOEXPERIENCE", L"-NOWELCOME"};

struct Switches {
    std::wstring folder;
    std::vector<std::wstring> unknown;
};

// Blanks separate arguments outside double quotes; a quote only toggles
// quoting and is dropped. There are no backslash escapes, so /DIR="C:\" names
// C:\ as it does for a real setup program.
std::vector<std::wstring> SplitArguments(const wchar_t* commandLine) {
    std::vector<std::wstring> arguments;
    const wchar_t* at = commandLine;
    for (;;) {
        while (*at != L'\0' && *at <= L' ')
            ++at;
        if (*at == L'\0') return arguments;
        std::wstring argument;
        bool quoted = false;
        for (; *at != L'\0' && (quoted || *at > L' '); ++at) {
            if (*at == L'"') {
                quoted = !quoted;
            } else {
                argument += *at;
            }
        }
        arguments.push_back(std::move(argument));
    }
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    int length = lstrlenW(prefix);
    return text.size() >= static_cast<size_t>(length) &&
           ::CompareStringOrdinal(text.c_str(), length, prefix, length, TRUE) == CSTR_EQUAL;
}

bool IsKnownSwitch(const std::wstring& argument) {
    for (const wchar_t* known : kKnownSwitches) {
        if (::CompareStringOrdinal(argument.c_str(), -1, known, -1, TRUE) == CSTR_EQUAL) return true;
    }
    return false;
}

// The program's own name comes first and is skipped; the last /DIR counts.
Switches ReadSwitches(const wchar_t* commandLine) {
    std::vector<std::wstring> arguments = SplitArguments(commandLine);
    Switches switches;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        if (StartsWithNoCase(argument, kFolderSwitch)) {
            switches.folder = argument.substr(lstrlenW(kFolderSwitch));
        } else if (!IsKnownSwitch(argument)) {
            switches.unknown.push_back(argument);
        }
    }
    return switches;
}

// The absolute folder without a trailing separator, except for a drive's root.
std::wstring FullFolder(const std::wstring& folder) {
    DWORD needed = ::GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    DWORD length = ::GetFullPathNameW(folder.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return {};
    full.resize(length);
    if (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return full;
}

std::wstring WithSeparator(const std::wstring& folder) { return folder.back() == L'\\' ? folder : folder + L"\\"; }

bool MakeFolder(const std::wstring& folder) {
    int result = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS;
}

bool WriteProduct(const std::wstring& path) {
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(TARVEL_STANDIN_PRODUCT_RESOURCE), RT_RCDATA);
    HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    DWORD size = found ? ::SizeofResource(nullptr, found) : 0;
    if (bytes == nullptr || size == 0) return false;
    FileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && ::WriteFile(file.Get(), bytes, size, &written, nullptr) && written == size;
}

bool SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
    auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

// The real setup program is 32-bit, so its entry lands in the 32-bit view of
// the registry; this 64-bit build has to ask for that view.
bool WriteUninstallEntry(const std::wstring& folder, const std::wstring& product) {
    HKEY created = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &created, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    RegKey key(created);
    return SetText(key.Get(), L"DisplayName", L"Tarvel") &&
           SetText(key.Get(), L"DisplayVersion", L"" TARVEL_STANDIN_VERSION) &&
           SetText(key.Get(), L"Publisher", L"Draymont") && SetText(key.Get(), L"DisplayIcon", product) &&
           SetText(key.Get(), L"InstallLocation", WithSeparator(folder));
}

bool Install(const std::wstring& folder) {
    std::wstring full = FullFolder(folder);
    if (full.empty() || !MakeFolder(full)) return false;
    std::wstring product = WithSeparator(full) + kProductFile;
    return WriteProduct(product) && WriteUninstallEntry(full, product);
}

int Run(const Switches& switches) {
    if (switches.folder.empty()) return kExitNoFolder;
    if (kOutcome == Outcome::kRefuse) return kExitRefused;
    if (kOutcome == Outcome::kSlow) ::Sleep(kSlowMilliseconds);
    return Install(switches.folder) ? kExitInstalled : kExitInstallFailed;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const wchar_t* commandLine = ::GetCommandLineW();
    Switches switches = ReadSwitches(commandLine);
    int exitCode = Run(switches);
    StandInLogLine(L"install")
        .Text("command_line", commandLine)
        .Text("dir", switches.folder)
        .TextList("unknown", switches.unknown)
        .Number("exit", exitCode)
        .Append();
    return exitCode;
}
