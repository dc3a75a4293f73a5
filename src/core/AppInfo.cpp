/*
 * Finds where the installed product lives and what version it is. Refresh reads the product's
 * DisplayIcon from its uninstall key, keeps that path only when the file exists, and reads the
 * file's ProductVersion through version.dll functions resolved for each query. GetAppInfo builds
 * one record on first use and refreshes it once. ReadInstallLocation reads other programs'
 * uninstall entries, trying the user hive before the machine hive.
 */
#include "core/AppInfo.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "sys/FileUtil.h"
#include "sys/Registry.h"
#include "sys/SystemInfo.h"
#include "sys/SystemLibrary.h"
#include "sys/Win32Handle.h"

namespace {

constexpr DWORD kDisplayIconChars = 1024;
// 520 bytes is 260 wide characters, the count passed when reading uninstall values.
constexpr DWORD kLocationValueBytes = 520;
constexpr wchar_t kUninstallRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Other programs' entries are looked up in the native view of a 64-bit
// system, where 64-bit programs register.
std::wstring ReadUninstallValue(HKEY root, const std::wstring& key, const wchar_t* name) {
    const REGSAM access = KEY_ALL_ACCESS | (Is64BitSystem() ? KEY_WOW64_64KEY : kView32);
    const RegKey opened = OpenRegistryKey(root, key, access);
    if (!opened) return {};
    return QueryRegistryText(opened.Get(), name, kLocationValueBytes / sizeof(wchar_t));
}

// The three functions of version.dll, which is no KnownDLL: loaded from the
// system folder for each query. Without them there is no version to read.
struct VersionFunctions {
    using InfoSizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
    using QueryValueFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

    bool IsComplete() const { return infoSize != nullptr && info != nullptr && queryValue != nullptr; }

    // Declared first: the functions below are resolved from it.
    const CSystemLibrary library{L"version.dll"};
    const InfoSizeFn infoSize = library.Resolve<InfoSizeFn>("GetFileVersionInfoSizeW");
    const InfoFn info = library.Resolve<InfoFn>("GetFileVersionInfoW");
    const QueryValueFn queryValue = library.Resolve<QueryValueFn>("VerQueryValueW");
};

}  // namespace

CAppInfo::CAppInfo(std::wstring uninstallKey) : uninstallKey_(std::move(uninstallKey)) {}

bool CAppInfo::Refresh() {
    // Cleared first, so a key or file that is not found leaves both empty while Refresh still
    // returns true; true means only that nothing threw.
    installedPath_.clear();
    installedVersion_.clear();
    try {
        std::wstring path = ReadDisplayIcon();
        // The text is a path as it stands: "file.exe,0" names no file, so the
        // product counts as not installed.
        if (!path.empty() && !FileExists(path)) path.clear();
        installedPath_ = path;
        // No version is read without an existing file; an empty path would make GetProductVersion
        // read the installer's own file instead.
        if (!installedPath_.empty()) installedVersion_ = GetProductVersion(installedPath_);
        return true;
    } catch (...) {
        return false;
    }
}

std::wstring CAppInfo::ReadDisplayIcon() const {
    const RegKey opened = OpenRegistryKey(HKEY_LOCAL_MACHINE, uninstallKey_, KEY_READ | kView32);
    if (!opened) return {};
    return QueryRegistryText(opened.Get(), L"DisplayIcon", kDisplayIconChars);
}

std::wstring CAppInfo::GetProductVersion(const std::wstring& path) {
    const std::wstring file = path.empty() ? OwnExecutablePath() : path;
    const VersionFunctions version;
    // If version.dll or any of its three functions is unavailable, the version is empty rather
    // than an error.
    if (!version.IsComplete()) return {};
    DWORD ignored = 0;
    const DWORD size = version.infoSize(file.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> data(2 * static_cast<size_t>(size) + 2, 0);
    if (!version.info(file.c_str(), 0, static_cast<DWORD>(data.size()), data.data())) return {};

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT translationBytes = 0;
    // Only the first language and code page pair of the translation table is used; fewer bytes
    // than one pair means no version.
    if (!version.queryValue(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                            &translationBytes) ||
        translations == nullptr || translationBytes < sizeof(Translation)) {
        return {};
    }
    wchar_t block[64] = {};
    // The key is built from that pair in hex: language 0x0409 with code page 0x04B0 gives
    // \StringFileInfo\040904b0\ProductVersion.
    std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage,
                  L"ProductVersion");
    wchar_t* text = nullptr;
    UINT textChars = 0;
    if (!version.queryValue(data.data(), block, reinterpret_cast<void**>(&text), &textChars) || text == nullptr)
        return {};
    // wcsnlen stops at the first null within the returned length, so a terminator counted in
    // textChars does not end up in the string.
    return std::wstring(text, ::wcsnlen(text, textChars));
}

IAppInfo* GetAppInfo() {
    // Built once, on the first call; if allocation fails, the null is kept and every later call
    // returns null. Refresh's result is ignored.
    static const std::unique_ptr<CAppInfo> instance = [] {
        std::unique_ptr<CAppInfo> created(new (std::nothrow) CAppInfo());
        if (created) created->Refresh();
        return created;
    }();
    return instance.get();
}

std::wstring ReadInstallLocation(const std::wstring& entryName) {
    const std::wstring key = kUninstallRoot + entryName;
    // InstallLocation from either hive wins; DisplayIcon is read only when neither hive has it.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const std::wstring location = ReadUninstallValue(root, key, L"InstallLocation");
        if (!location.empty()) return location;
    }
    std::wstring icon = ReadUninstallValue(HKEY_CURRENT_USER, key, L"DisplayIcon");
    if (icon.empty()) icon = ReadUninstallValue(HKEY_LOCAL_MACHINE, key, L"DisplayIcon");
    // The folder is everything before the last backslash: C:\Apps\Tool\tool.exe,0 gives
    // C:\Apps\Tool, and text without a backslash gives empty.
    const size_t lastBackslash = icon.rfind(L'\\');
    return lastBackslash == std::wstring::npos ? std::wstring() : icon.substr(0, lastBackslash);
}
