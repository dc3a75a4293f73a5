/*
 * Tests CCacheConfig, which keeps the facts of a run, plus the md5 and path of a cached package,
 * in the [General] section of a config.ini. Setters write through the profile functions. The
 * conditional setters skip empty values, and while the file's folder is missing, writes are kept
 * only in memory. Constructing on a new file writes empty md5 and path keys. An existing entry is
 * kept only if its path is a local file whose MD5 matches the stored digest exactly, and
 * construction never rewrites the file. ValidateCache checks a digest and a path, stores them
 * unless told not to, and empties both keys whenever it fails.
 */
#include "core/CacheConfig.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <sstream>
#include <string>

#include "sys/FileStream.h"
#include "sys/FileUtil.h"
#include "sys/Md5.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Cuts each wchar_t down to a char. Every key and value compared here is ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Reads a key from [General] through the profile API. The "<missing>" default tells an absent key
// apart from one stored as an empty value, and values longer than 1023 characters come back cut
// short.
std::wstring ReadProfile(const std::wstring& file, const wchar_t* key) {
    wchar_t buffer[1024] = {};
    ::GetPrivateProfileStringW(L"General", key, L"<missing>", buffer, 1023, file.c_str());
    return buffer;
}

// Returns the whole file as raw bytes. An empty file skips Read and yields an empty string.
std::string FileBytes(const std::wstring& path) {
    CFileStream file(CorvanFileOpen(kOpenReadShared, path));
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// What a reader that knows nothing of the profile functions sees: "[General]"
// and then key=value lines.
std::map<std::string, std::string> PlainIniSection(const std::wstring& path, const std::string& section) {
    std::istringstream in(FileBytes(path));
    std::map<std::string, std::string> values;
    std::string line, current;
    // Splits on \n and drops a trailing \r, so CRLF files parse. A line counts as a section header
    // only if it is longer than two characters, so "[]" is not one.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            current = line.substr(1, line.size() - 2);
        } else if (current == section && line.find('=') != std::string::npos) {
            // Splits at the first '=', so a value may itself contain '=', as the welcome URL's
            // query does. A later duplicate of a key overwrites the earlier one.
            values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return values;
}

// Creates or overwrites the named file in the scratch folder with content and returns its full
// path.
std::wstring WritePackage(const ScratchFolder& scratch, const std::wstring& name, const std::string& content) {
    const std::wstring path = scratch.Path(name);
    CFileStream file(CorvanFileCreate(path));
    file.Write(content.data(), static_cast<uint32_t>(content.size()));
    return path;
}

// The MD5 of content, as Md5OfBytes returns it, widened char by char so it can be compared with
// config values.
std::wstring DigestOf(const std::string& content) {
    const std::string digest = Md5OfBytes(content.data(), static_cast<std::ptrdiff_t>(content.size()));
    return std::wstring(digest.begin(), digest.end());
}

// Upper-cases each character with towupper. Used to build a digest that differs from the real one
// only in case.
std::wstring UpperCase(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(::towupper(c));
    return text;
}

// Writes md5 and path straight through the profile API, bypassing CCacheConfig, to stand for an
// entry already on disk.
void WriteCachedEntry(const std::wstring& config, const std::wstring& md5, const std::wstring& path) {
    ::WritePrivateProfileStringW(L"General", L"md5", md5.c_str(), config.c_str());
    ::WritePrivateProfileStringW(L"General", L"path", path.c_str(), config.c_str());
}

TEST(CacheConfig, EverySetterWritesItsKeyUnderGeneral) {
    ScratchFolder scratch;
    const std::wstring file = scratch.Path(L"config.ini");
    CCacheConfig config(file);
    config.SetLaunchAppName(L"C:\\windows\\explorer.exe");
    config.SetIsSem(true);
    config.SetAppId(L"81974195");
    config.SetChannelId(L"vive3600");
    config.SetMid(L"mid-1");
    config.SetInstall();
    config.SetWelcomeUrl(L"http://127.0.0.1/welcome?_channel=vive3600");
    config.SetBeginTimestamp(L"1700000000");
    config.SetEndTimestamp(L"1700000100");
    config.SetCam(L"0123456789abcdef0123456789abcdef");
    config.SetSessionId(L"fedcba9876543210fedcba9876543210");
    config.SetAppVersion(L"3.6.13.246");
    config.SetAdvertisingAccountName(L"account");

    // Lists every key in the file, including md5 and path, which construction wrote as empty.
    // SetIsSem(true) and SetInstall both store "1".
    const std::map<std::string, std::string> expected = {
        {"md5", ""},
        {"path", ""},
        {"launch_appname", "C:\\windows\\explorer.exe"},
        {"is_sem", "1"},
        {"app_id", "81974195"},
        {"channel_id", "vive3600"},
        {"mid", "mid-1"},
        {"install", "1"},
        {"welcome_url", "http://127.0.0.1/welcome?_channel=vive3600"},
        {"begin_timestamp", "1700000000"},
        {"end_timestamp", "1700000100"},
        {"cam", "0123456789abcdef0123456789abcdef"},
        {"session_id", "fedcba9876543210fedcba9876543210"},
        {"app_version", "3.6.13.246"},
        {"advertising_account_name", "account"},
    };
    // Checked once as plain text, then key by key over ConfigKey up to kCount, both through the
    // profile API and through Value(). The enum, ConfigKeyName and the setters must therefore name
    // the same keys.
    EXPECT_EQ(PlainIniSection(file, "General"), expected) << FileBytes(file);
    for (size_t i = 0; i < static_cast<size_t>(ConfigKey::kCount); ++i) {
        const ConfigKey key = static_cast<ConfigKey>(i);
        const std::string name = Narrow(ConfigKeyName(key));
        EXPECT_EQ(Narrow(ReadProfile(file, ConfigKeyName(key))), expected.at(name)) << name;
        EXPECT_EQ(Narrow(config.Value(key)), expected.at(name)) << name;
    }
    // Turning is_sem off writes "0" rather than an empty value or removing the key.
    config.SetIsSem(false);
    EXPECT_EQ(ReadProfile(file, L"is_sem"), L"0");
}

TEST(CacheConfig, ConditionalSettersIgnoreEmptyValues) {
    ScratchFolder scratch;
    const std::wstring file = scratch.Path(L"config.ini");
    CCacheConfig config(file);
    using Setter = void (CCacheConfig::*)(const std::wstring&);
    const std::pair<Setter, const wchar_t*> conditional[] = {
        {&CCacheConfig::SetLaunchAppName, L"launch_appname"},
        {&CCacheConfig::SetChannelId, L"channel_id"},
        {&CCacheConfig::SetMid, L"mid"},
        {&CCacheConfig::SetWelcomeUrl, L"welcome_url"},
        {&CCacheConfig::SetEndTimestamp, L"end_timestamp"},
        {&CCacheConfig::SetCam, L"cam"},
        {&CCacheConfig::SetSessionId, L"session_id"},
        {&CCacheConfig::SetAppVersion, L"app_version"},
        {&CCacheConfig::SetAdvertisingAccountName, L"advertising_account_name"},
    };
    // Each setter writes "kept" and then an empty string. The key must still read "kept", so the
    // empty write is ignored.
    for (const auto& [setter, key] : conditional) {
        (config.*setter)(L"kept");
        (config.*setter)(L"");
        EXPECT_EQ(ReadProfile(file, key), L"kept") << Narrow(key);
    }
    // The unconditional ones write even an empty value.
    config.SetBeginTimestamp(L"");
    config.SetAppId(L"");
    EXPECT_EQ(ReadProfile(file, L"begin_timestamp"), L"");
    EXPECT_EQ(ReadProfile(file, L"app_id"), L"");
}

TEST(CacheConfig, WritesWithoutTheFolderStayInMemory) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Path(L"TARVELAPP\\");
    const std::wstring file = folder + L"config.ini";
    CCacheConfig config(file);
    // The TARVELAPP folder does not exist yet, so these writes reach only memory. Value() and
    // LaunchAppName() still return them.
    config.SetBeginTimestamp(L"1700000000");
    config.SetLaunchAppName(L"C:\\windows\\explorer.exe");
    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(config.Value(ConfigKey::kBeginTimestamp), L"1700000000");
    EXPECT_EQ(config.LaunchAppName(), L"C:\\windows\\explorer.exe");

    // Once the folder exists, a later write creates the file holding only that key. The earlier
    // in-memory values are not written out then, so begin_timestamp reads as missing.
    ASSERT_TRUE(CreateDirectoryPath(folder));
    config.SetInstall();
    EXPECT_EQ(ReadProfile(file, L"install"), L"1");
    EXPECT_EQ(ReadProfile(file, L"begin_timestamp"), L"<missing>");
}

TEST(CacheConfig, NewFileGetsEmptyCacheKeys) {
    ScratchFolder scratch;
    const std::wstring file = scratch.Path(L"config.ini");
    CCacheConfig config(file);
    // Construction on a path with no file writes md5 and path, so they read back as empty rather
    // than as <missing>.
    EXPECT_EQ(ReadProfile(file, L"md5"), L"");
    EXPECT_EQ(ReadProfile(file, L"path"), L"");
    EXPECT_TRUE(config.CachedMd5().empty());
    EXPECT_EQ(config.FilePath(), file);
}

TEST(CacheConfig, InitialisationKeepsOnlyAVerifiedPackage) {
    ScratchFolder scratch;
    const std::string content = "package";
    const std::wstring package = WritePackage(scratch, L"install.exe", content);
    const std::wstring digest = DigestOf(content);
    const std::wstring other = WritePackage(scratch, L"other.exe", "another package");

    struct Case {
        const char* name;
        std::wstring md5;
        std::wstring path;
        bool kept;
    };
    // All cases share one config.ini, and md5 and path are overwritten before each new object is
    // constructed. Only the matching case keeps its entry. The deleted file, the different content
    // and the upper-case digest all drop it.
    const Case cases[] = {
        {"matching", digest, package, true},
        {"deleted package", digest, scratch.Path(L"deleted.exe"), false},
        {"other content", digest, other, false},
        {"upper-case digest", UpperCase(digest), package, false},
        // The same file through the device namespace, and shares: never
        // opened, whatever they would hold.
        {"device path", digest, L"\\\\?\\" + package, false},
        {"local device path", digest, L"\\\\.\\" + package, false},
        {"share", digest, L"\\\\tarvel.invalid\\share\\install.exe", false},
        {"share in the device namespace", digest, L"\\\\?\\UNC\\tarvel.invalid\\share\\install.exe", false},
        {"share with forward slashes", digest, L"//tarvel.invalid/share/install.exe", false},
    };
    for (const Case& c : cases) {
        const std::wstring file = scratch.Path(L"config.ini");
        WriteCachedEntry(file, c.md5, c.path);
        const std::string before = FileBytes(file);
        CCacheConfig config(file);
        EXPECT_EQ(config.CachedMd5(), c.kept ? c.md5 : L"") << c.name;
        EXPECT_EQ(config.CachedPath(), c.kept ? c.path : L"") << c.name;
        // Initialisation never writes: a stale entry stays in the file, unused.
        EXPECT_EQ(FileBytes(file), before) << c.name;
    }
}

TEST(CacheConfig, UpperCaseDigestNeverMatches) {
    ScratchFolder scratch;
    const std::wstring package = WritePackage(scratch, L"install.exe", "package");
    const std::wstring upper = UpperCase(DigestOf("package"));
    ASSERT_NE(upper, DigestOf("package"));
    CCacheConfig config(scratch.Path(L"config.ini"));
    // The file's content matches the digest apart from case, yet validation fails and leaves no
    // cached digest.
    EXPECT_FALSE(config.ValidateCache(upper, package, false));
    EXPECT_TRUE(config.CachedMd5().empty());
}

TEST(CacheConfig, FailedValidationEmptiesTheKeysItHeld) {
    ScratchFolder scratch;
    const std::wstring file = scratch.Path(L"config.ini");
    const std::wstring package = WritePackage(scratch, L"install.exe", "package");
    CCacheConfig config(file);

    // An empty digest and an empty path each fail validation.
    EXPECT_FALSE(config.ValidateCache(L"", package, false));
    EXPECT_FALSE(config.ValidateCache(DigestOf("package"), L"", false));
    // A matching pair, with false as the last argument, is stored in the file.
    ASSERT_TRUE(config.ValidateCache(DigestOf("package"), package, false));
    EXPECT_EQ(ReadProfile(file, L"md5"), DigestOf("package"));
    EXPECT_EQ(ReadProfile(file, L"path"), package);

    // A mismatch for the same path clears both keys, in the file and in memory, not just the
    // digest.
    EXPECT_FALSE(config.ValidateCache(DigestOf("something else"), package, false));
    EXPECT_EQ(ReadProfile(file, L"md5"), L"");
    EXPECT_EQ(ReadProfile(file, L"path"), L"");
    EXPECT_TRUE(config.CachedMd5().empty());
    EXPECT_TRUE(config.CachedPath().empty());
}

TEST(CacheConfig, DoNotWriteKeepsTheFileOnSuccessButNotOnFailure) {
    ScratchFolder scratch;
    const std::wstring file = scratch.Path(L"config.ini");
    const std::wstring package = WritePackage(scratch, L"install.exe", "package");
    CCacheConfig config(file);

    // With true as the last argument, success updates only the object. The file keeps the empty
    // md5 written at construction.
    ASSERT_TRUE(config.ValidateCache(DigestOf("package"), package, true));
    EXPECT_EQ(config.CachedPath(), package);
    EXPECT_EQ(ReadProfile(file, L"md5"), L"");

    // The file now holds a valid entry. After the package is deleted, validation fails and clears
    // both keys on disk, even though true was passed.
    WriteCachedEntry(file, DigestOf("package"), package);
    ASSERT_TRUE(RemoveFile(package));
    EXPECT_FALSE(config.ValidateCache(DigestOf("package"), package, true));
    EXPECT_EQ(ReadProfile(file, L"md5"), L"");
    EXPECT_EQ(ReadProfile(file, L"path"), L"");
}

}  // namespace
