/*
 * Tests CAppInfo and ReadInstallLocation against fixture executables placed beside the test binary
 * and against uninstall entries this test writes into the real registry under its own names. The
 * product version comes from the version resource. The installed product is found through a
 * DisplayIcon value written under HKLM in the 32-bit view, and Refresh reads it again on each
 * call. ReadInstallLocation reads the 64-bit view and prefers a non-empty InstallLocation, first
 * the user's and then the machine's, before the folder of either DisplayIcon. Each UninstallEntry
 * removes its key from both roots and both views when it goes out of scope.
 */
#include "core/AppInfo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sys/FileUtil.h"
#include "sys/TextOps.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Key() appends an entry's name to this path, so each test entry sits beside real uninstall
// entries and is named apart from them.
constexpr wchar_t kUninstallRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Cuts each wchar_t down to a char, which is enough for the ASCII fixture names printed in failure
// messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Gives the folder of this test binary followed by the name and ".exe". A name with no such file,
// such as no_such_file, yields a path that does not exist.
std::wstring Fixture(const wchar_t* name) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return GetDirectoryPart(self) + name + L".exe";
}

// Where a 32-bit setup program writes its uninstall entry, and where 64-bit
// programs write theirs.
constexpr REGSAM kView32 = KEY_WOW64_32KEY;
constexpr REGSAM kView64 = KEY_WOW64_64KEY;

// An uninstall entry of this test process in the prefix's real registry,
// deleted again from both views afterwards.
class UninstallEntry {
public:
    // Adds the process id, as in TarvelTest-product-4242 for process 4242, so that entries made by
    // test runs in different processes never share a key.
    explicit UninstallEntry(const wchar_t* tag)
        : name_(std::wstring(L"TarvelTest-") + tag + L"-" + FormatInt64Wide(::GetCurrentProcessId())) {}
    // Tries every pairing of root and view, because Set may have written to any of them, and skips
    // those where the key cannot be opened. RegDeleteTreeW empties the subtree, and
    // RegDeleteKeyExW then removes the key itself in that view.
    ~UninstallEntry() {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            for (REGSAM view : {kView32, kView64}) {
                HKEY key = nullptr;
                if (::RegOpenKeyExW(root, Key().c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) continue;
                ::RegDeleteTreeW(key, nullptr);
                ::RegCloseKey(key);
                ::RegDeleteKeyExW(root, Key().c_str(), view, 0);
            }
        }
    }
    // Copying is deleted so that exactly one object deletes the registry key when it is destroyed.
    UninstallEntry(const UninstallEntry&) = delete;
    UninstallEntry& operator=(const UninstallEntry&) = delete;

    const std::wstring& Name() const { return name_; }
    std::wstring Key() const { return kUninstallRoot + name_; }
    // Creates the key if it is absent, in the 32- or 64-bit view chosen by view, and writes text
    // as REG_SZ. The byte count includes the terminating null, so "ab" takes 6 bytes. ASSERT_EQ
    // inside a void helper returns only from Set, not from the test.
    void Set(HKEY root, const wchar_t* value, const std::wstring& text, REGSAM view) const {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(root, Key().c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        EXPECT_EQ(::RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }

private:
    std::wstring name_;
};

// Cases without a ProductVersion string, without a version resource, or without a file at all must
// each give an empty string rather than fail.
TEST(AppInfo, ProductVersionOfTheFirstTranslation) {
    CAppInfo info;
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"version_3_6_13_246", L"3.6.13.246"},
        // Translation 0x0804/0x04B0 comes first: \StringFileInfo\080404b0\ProductVersion.
        {L"version_chinese_first", L"3.97.1.2"},
        {L"version_without_product", L""},
        {L"no_version", L""},
        {L"no_such_file", L""},
    };
    for (const auto& [fixture, version] : cases) {
        EXPECT_EQ(info.GetProductVersion(Fixture(fixture)), version) << Narrow(fixture);
    }
}

TEST(AppInfo, InstalledProductFromDisplayIcon) {
    ScratchFolder scratch;
    // A path that once held a copy of the fixture and no longer does, so DisplayIcon can name a
    // file that is gone.
    const std::wstring deleted = scratch.Path(L"deleted.exe");
    ASSERT_TRUE(::CopyFileW(Fixture(L"version_3_6_13_246").c_str(), deleted.c_str(), FALSE));
    ASSERT_TRUE(RemoveFile(deleted));
    const std::wstring installed = Fixture(L"version_3_6_13_246");

    struct Case {
        const char* name;
        std::wstring displayIcon;
        std::wstring path;
        std::wstring version;
    };
    // An icon index suffix such as ",0" is expected to give no path at all, as an empty value
    // does. A file without a version resource still counts as installed, only with an empty
    // version.
    const Case cases[] = {
        {"installed", installed, installed, L"3.6.13.246"},
        {"icon index", installed + L",0", L"", L""},
        {"deleted file", deleted, L"", L""},
        {"no version resource", Fixture(L"no_version"), Fixture(L"no_version"), L""},
        {"empty value", L"", L"", L""},
    };
    // Each case gets a fresh entry, and the previous iteration's destructor has already deleted
    // its key, so no value carries over from one case to the next.
    for (const Case& c : cases) {
        UninstallEntry entry(L"product");
        entry.Set(HKEY_LOCAL_MACHINE, L"DisplayIcon", c.displayIcon, kView32);
        // CAppInfo reads the given key instead of the product's own. Refresh is expected to return
        // true even when it finds nothing.
        CAppInfo info(entry.Key());
        EXPECT_TRUE(info.Refresh()) << c.name;
        EXPECT_EQ(info.GetInstalledPath(), c.path) << c.name;
        EXPECT_EQ(info.GetInstalledVersion(), c.version) << c.name;
    }
}

// The product's setup program is a 32-bit one: an entry of the same name that
// only a 64-bit program wrote is someone else's.
TEST(AppInfo, TheProductsEntryIsTheOneInThe32BitView) {
    UninstallEntry entry(L"view");
    // First the value is written only in the 64-bit view, so Refresh must find no product. After
    // the same value is added in the 32-bit view, the same object finds it on its next Refresh.
    entry.Set(HKEY_LOCAL_MACHINE, L"DisplayIcon", Fixture(L"version_3_6_13_246"), kView64);
    CAppInfo info(entry.Key());
    ASSERT_TRUE(info.Refresh());
    EXPECT_TRUE(info.GetInstalledPath().empty());

    entry.Set(HKEY_LOCAL_MACHINE, L"DisplayIcon", Fixture(L"version_3_6_13_246"), kView32);
    ASSERT_TRUE(info.Refresh());
    EXPECT_EQ(info.GetInstalledPath(), Fixture(L"version_3_6_13_246"));
}

TEST(AppInfo, RefreshForgetsAnUninstalledProduct) {
    UninstallEntry entry(L"refresh");
    entry.Set(HKEY_LOCAL_MACHINE, L"DisplayIcon", Fixture(L"version_3_6_13_246"), kView32);
    CAppInfo info(entry.Key());
    ASSERT_TRUE(info.Refresh());
    ASSERT_FALSE(info.GetInstalledPath().empty());
    // The 32-bit key is deleted without the object knowing. Refresh must then clear both the path
    // and the version it held before.
    ASSERT_EQ(::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, entry.Key().c_str(), kView32, 0), ERROR_SUCCESS);
    EXPECT_TRUE(info.Refresh());
    EXPECT_TRUE(info.GetInstalledPath().empty());
    EXPECT_TRUE(info.GetInstalledVersion().empty());
}

// Other programs' entries are read from the native view of a 64-bit system.
TEST(AppInfo, InstallLocationFallsBackToTheIconFolder) {
    struct Value {
        HKEY root;
        const wchar_t* name;
        const wchar_t* text;
    };
    struct Case {
        const char* name;
        std::vector<Value> values;
        std::wstring expected;
    };
    // Each case writes its values only in the 64-bit view. An icon path with no folder, such as
    // app.exe, and a missing key both give an empty string.
    const Case cases[] = {
        {"icon only", {{HKEY_LOCAL_MACHINE, L"DisplayIcon", L"C:\\Apps\\Browser\\browser.exe"}}, L"C:\\Apps\\Browser"},
        {"user location first",
         {{HKEY_CURRENT_USER, L"InstallLocation", L"C:\\User\\App"},
          {HKEY_LOCAL_MACHINE, L"InstallLocation", L"C:\\Machine\\App"}},
         L"C:\\User\\App"},
        {"machine location before any icon",
         {{HKEY_CURRENT_USER, L"DisplayIcon", L"C:\\User\\App\\app.exe"},
          {HKEY_LOCAL_MACHINE, L"InstallLocation", L"C:\\Machine\\App"}},
         L"C:\\Machine\\App"},
        {"empty location, user icon first",
         {{HKEY_CURRENT_USER, L"InstallLocation", L""},
          {HKEY_CURRENT_USER, L"DisplayIcon", L"C:\\User\\App\\app.exe"},
          {HKEY_LOCAL_MACHINE, L"DisplayIcon", L"C:\\Machine\\App\\app.exe"}},
         L"C:\\User\\App"},
        {"icon without folder", {{HKEY_LOCAL_MACHINE, L"DisplayIcon", L"app.exe"}}, L""},
        {"no entry", {}, L""},
    };
    for (const Case& c : cases) {
        UninstallEntry entry(L"location");
        for (const Value& v : c.values)
            entry.Set(v.root, v.name, v.text, kView64);
        EXPECT_EQ(ReadInstallLocation(entry.Name()), c.expected) << c.name;
    }
}

TEST(AppInfo, OverlongRegistryValuesStayInsideTheBuffer) {
    UninstallEntry entry(L"long");
    // A folder of 403 characters does not fit in MAX_PATH. The result may be cut short, but it
    // must not exceed 259 characters, which is MAX_PATH less the terminator.
    const std::wstring longFolder = L"C:\\" + std::wstring(400, L'x');
    entry.Set(HKEY_LOCAL_MACHINE, L"InstallLocation", longFolder, kView64);
    const std::wstring location = ReadInstallLocation(entry.Name());
    EXPECT_LE(location.size(), 259u);

    // A 1500-character DisplayIcon in the 32-bit view: Refresh still succeeds and reports no
    // installed path.
    entry.Set(HKEY_LOCAL_MACHINE, L"DisplayIcon", std::wstring(1500, L'y'), kView32);
    CAppInfo info(entry.Key());
    EXPECT_TRUE(info.Refresh());
    EXPECT_TRUE(info.GetInstalledPath().empty());
}

}  // namespace
