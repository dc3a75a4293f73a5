/*
 * Keeps an in-memory record of fifteen string values and mirrors each into the private profile
 * file given at construction, under one section. Construction checks the cached package pair found
 * in the file. Every setter goes through Store, which updates the record before a write that may
 * be skipped. Only md5 and path are ever read back from the file. GetCacheConfig builds the single
 * record on its first call and guards writes with the user's roaming folder.
 */
#include "core/CacheConfig.h"

#include <windows.h>

#include <utility>

#include "sys/FileUtil.h"
#include "sys/Folders.h"
#include "sys/Md5.h"

namespace {

constexpr DWORD kReadBufferChars = 1024;

constexpr const wchar_t* kKeyNames[] = {
    L"md5",           L"path", L"launch_appname", L"is_sem",      L"app_id",
    L"channel_id",    L"mid",  L"install",        L"welcome_url", L"begin_timestamp",
    L"end_timestamp", L"cam",  L"session_id",     L"app_version", L"advertising_account_name",
};
// The names are indexed by the enum's value, so their order must follow ConfigKey; the assertion
// only catches a difference in count.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == static_cast<size_t>(ConfigKey::kCount));

// Each byte becomes one wide character; it is used on the hex digest, which is ASCII.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

const wchar_t* ConfigKeyName(ConfigKey key) { return kKeyNames[static_cast<size_t>(key)]; }

CCacheConfig::CCacheConfig(std::wstring filePath, std::wstring linkFreeFrom)
    : filePath_(std::move(filePath)), linkFreeFrom_(std::move(linkFreeFrom)) {
    Initialise();
}

void CCacheConfig::Initialise() {
    // With no file yet, empty md5 and path are written, which creates the file when its folder
    // exists.
    if (!FileExists(filePath_)) {
        WriteKey(ConfigKey::kMd5, L"");
        WriteKey(ConfigKey::kPath, L"");
        return;
    }
    // doNotWrite is true because a pair that verifies is already what the file holds; a pair that
    // fails is still erased from the file.
    ValidateCache(ReadKey(ConfigKey::kMd5), ReadKey(ConfigKey::kPath), true);
}

void CCacheConfig::SetLaunchAppName(const std::wstring& value) { StoreIfNotEmpty(ConfigKey::kLaunchAppName, value); }
void CCacheConfig::SetIsSem(bool serverSuppliedWelcome) {
    Store(ConfigKey::kIsSem, serverSuppliedWelcome ? L"1" : L"0");
}
void CCacheConfig::SetAppId(const std::wstring& value) { Store(ConfigKey::kAppId, value); }
void CCacheConfig::SetChannelId(const std::wstring& value) { StoreIfNotEmpty(ConfigKey::kChannelId, value); }
void CCacheConfig::SetMid(const std::wstring& value) { StoreIfNotEmpty(ConfigKey::kMid, value); }
void CCacheConfig::SetInstall() { Store(ConfigKey::kInstall, L"1"); }
void CCacheConfig::SetWelcomeUrl(const std::wstring& value) { StoreIfNotEmpty(ConfigKey::kWelcomeUrl, value); }
void CCacheConfig::SetBeginTimestamp(const std::wstring& value) { Store(ConfigKey::kBeginTimestamp, value); }
void CCacheConfig::SetEndTimestamp(const std::wstring& value) { StoreIfNotEmpty(ConfigKey::kEndTimestamp, value); }
void CCacheConfig::SetCam(const std::wstring& value) { StoreIfNotEmpty(ConfigKey::kCam, value); }
void CCacheConfig::SetSessionId(const std::wstring& value) { StoreIfNotEmpty(ConfigKey::kSessionId, value); }
void CCacheConfig::SetAppVersion(const std::wstring& value) { StoreIfNotEmpty(ConfigKey::kAppVersion, value); }
void CCacheConfig::SetAdvertisingAccountName(const std::wstring& value) {
    StoreIfNotEmpty(ConfigKey::kAdvertisingAccountName, value);
}

void CCacheConfig::WriteHeldValue(ConfigKey key) const {
    const std::wstring& value = Value(key);
    // An empty value writes nothing, so it cannot blank a key that the file already has.
    if (!value.empty()) WriteKey(key, value);
}

bool CCacheConfig::ValidateCache(const std::wstring& digest, const std::wstring& path, bool doNotWrite) {
    // An empty digest or path returns false before anything is cleared, leaving the record and the
    // file as they were.
    if (digest.empty() || path.empty()) return false;
    // The path is the user's text: a share or a device path would have the
    // elevated installer open a file on another machine, or whatever the
    // name reaches, before anything about it is known.
    if (IsLocalDrivePath(path) && Widen(Md5OfFile(path)) == digest) {
        KeepPackage(digest, path, doNotWrite);
        return true;
    }
    // The file is rewritten only when the record held a pair; the record itself is emptied in
    // every failing case.
    if (!CachedMd5().empty() || !CachedPath().empty()) {
        WriteKey(ConfigKey::kMd5, L"");
        WriteKey(ConfigKey::kPath, L"");
    }
    values_[static_cast<size_t>(ConfigKey::kMd5)].clear();
    values_[static_cast<size_t>(ConfigKey::kPath)].clear();
    return false;
}

void CCacheConfig::KeepVerifiedPackage(const std::wstring& digest, const std::wstring& path) {
    if (digest.empty() || path.empty()) return;
    KeepPackage(digest, path, false);
}

void CCacheConfig::KeepPackage(const std::wstring& digest, const std::wstring& path, bool doNotWrite) {
    // The same pair again changes nothing and writes nothing.
    if (CachedMd5() == digest && CachedPath() == path) return;
    values_[static_cast<size_t>(ConfigKey::kMd5)] = digest;
    values_[static_cast<size_t>(ConfigKey::kPath)] = path;
    if (doNotWrite) return;
    WriteKey(ConfigKey::kMd5, digest);
    WriteKey(ConfigKey::kPath, path);
}

std::wstring CCacheConfig::ReadKey(ConfigKey key) const {
    wchar_t buffer[kReadBufferChars] = {};
    ::GetPrivateProfileStringW(kConfigSection, ConfigKeyName(key), L"", buffer, kReadBufferChars - 1,
                               filePath_.c_str());
    return buffer;
}

void CCacheConfig::WriteKey(ConfigKey key, const std::wstring& value) const {
    // Without a product data folder a bare file name would land in the
    // Windows folder.
    if (filePath_.empty()) return;
    // The folders are the user's, who may turn one into a link at any time
    // while the installer runs: checked again before each write.
    if (!linkFreeFrom_.empty() && HasReparsePointBelow(linkFreeFrom_, filePath_)) return;
    ::WritePrivateProfileStringW(kConfigSection, ConfigKeyName(key), value.c_str(), filePath_.c_str());
}

void CCacheConfig::Store(ConfigKey key, const std::wstring& value) {
    // The record changes first, so a write skipped for an empty path or a link still leaves the
    // value in memory.
    values_[static_cast<size_t>(key)] = value;
    WriteKey(key, value);
}

void CCacheConfig::StoreIfNotEmpty(ConfigKey key, const std::wstring& value) {
    if (!value.empty()) Store(key, value);
}

CCacheConfig& GetCacheConfig() {
    static CCacheConfig config(
        [] {
            const std::wstring folder = GetProductDataFolder();
            // Without a product data folder the path is empty, and WriteKey then writes nothing
            // for the record's lifetime.
            return folder.empty() ? folder : folder + kConfigFileName;
        }(),
        GetUserRoamingFolder());
    return config;
}
