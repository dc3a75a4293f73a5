/*
 * Tests the default-browser lookup and the running-browser listing against the live system. The
 * fixture reads the current user's http UserChoice ProgId when it is built. When it is torn down,
 * it deletes the test class and the choice key, then writes the saved ProgId back, so a test may
 * overwrite or lock that key freely. The first test writes a choice, locks its value and checks
 * GetDefaultBrowserPath with and without an open command. The second copies a probe executable
 * under a browser file name, starts it and looks for its process id in ListBrowserProcesses.
 */
#include "sys/Browser.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sddl.h>

#include <ctime>
#include <string>
#include <vector>

#include "sys/FileUtil.h"
#include "sys/Registry.h"
#include "sys/Win32Handle.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr wchar_t kUserChoiceKey[] =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice";
constexpr wchar_t kTestProgId[] = L"TarvelTestBrowserURL";
// Every registry call here passes the 64-bit view, so a 32-bit test build reads and writes the
// native keys.
constexpr REGSAM kNativeView = KEY_WOW64_64KEY;

// Converts each wide character to char by plain conversion, so only ASCII text comes through
// unchanged.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Creates the key path if it is missing and writes a REG_SZ value; a null name writes the key's
// default value, which the open-command write below relies on.
bool SetText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | kNativeView, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const RegKey owner(key);
    // The byte count includes the terminating null: for L"abc" it is (3 + 1) * 2 = 8.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

// As on Windows 8 and later: the user may read the choice but not set it.
bool DenySetValue(HKEY root, const std::wstring& path) {
    // WRITE_DAC is the only right needed to replace the key's DACL.
    const RegKey key = OpenRegistryKey(root, path, WRITE_DAC | kNativeView);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!key || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;0x2;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                                        &descriptor, nullptr)) {
        return false;
    }
    const LocalMemory owner(descriptor);
    return ::RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
}

// Deletes the subtree through an open handle, then the now-empty key itself; both results are
// ignored, so a missing key is not an error.
void DeleteKey(HKEY root, const std::wstring& path) {
    const RegKey key = OpenRegistryKey(root, path, KEY_ALL_ACCESS | kNativeView);
    if (key) ::RegDeleteTreeW(key.Get(), nullptr);
    ::RegDeleteKeyExW(root, path.c_str(), kNativeView, 0);
}

// The user's http choice and the class it names, in the native view, put
// back as they were afterwards.
class DefaultBrowserFixture : public ::testing::Test {
protected:
    DefaultBrowserFixture() {
        // Reads the ProgId before any test touches it; if the key or value is absent, savedProgId_
        // stays empty and the destructor leaves no choice behind.
        const RegKey existing = OpenRegistryKey(HKEY_CURRENT_USER, kUserChoiceKey, KEY_READ | kNativeView);
        if (existing) savedProgId_ = QueryRegistryText(existing.Get(), L"ProgId", MAX_PATH);
    }
    ~DefaultBrowserFixture() override {
        // Deleting the choice key also drops the DACL that DenySetValue placed, so the saved value
        // is written into a freshly created key.
        DeleteKey(HKEY_CLASSES_ROOT, kTestProgId);
        DeleteKey(HKEY_CURRENT_USER, kUserChoiceKey);
        if (!savedProgId_.empty()) SetText(HKEY_CURRENT_USER, kUserChoiceKey, L"ProgId", savedProgId_);
    }

    std::wstring savedProgId_;
};

TEST_F(DefaultBrowserFixture, TheUsersChoiceNamesTheProgram) {
    ASSERT_TRUE(SetText(HKEY_CURRENT_USER, kUserChoiceKey, L"ProgId", kTestProgId));
    ASSERT_TRUE(DenySetValue(HKEY_CURRENT_USER, kUserChoiceKey));
    std::wstring path;
    // The choice names a class that has no shell\open\command yet, so the lookup must fail rather
    // than return an empty path.
    EXPECT_FALSE(GetDefaultBrowserPath(path)) << "a choice whose class has no open command";

    // The quoted executable path is followed by arguments, and the expected result is the text
    // inside the quotes alone.
    ASSERT_TRUE(SetText(HKEY_CLASSES_ROOT, std::wstring(kTestProgId) + L"\\shell\\open\\command", nullptr,
                        L"\"C:\\Program Files\\Test Browser\\browser.exe\" --single-argument %1"));
    ASSERT_TRUE(GetDefaultBrowserPath(path));
    EXPECT_EQ(Narrow(path), "C:\\Program Files\\Test Browser\\browser.exe");

    // The class is left in place, so this last check isolates the missing-choice case.
    DeleteKey(HKEY_CURRENT_USER, kUserChoiceKey);
    EXPECT_FALSE(GetDefaultBrowserPath(path)) << "no choice at all";
}

// Owns the child's handles; if an assertion returns early, the destructor terminates the process
// so the probe does not outlive the test.
struct Child {
    KernelHandle process;
    KernelHandle thread;
    DWORD id = 0;
    ~Child() {
        if (process) ::TerminateProcess(process.Get(), 0);
    }
};

TEST(Browser, ListsRunningBrowsersWithTheirStart) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ScratchFolder scratch;
    const std::wstring browser = scratch.Path(L"firefox.exe");
    // The probe executable sits beside the test binary; copying it under a browser's file name
    // lets it appear in the listing without a real browser.
    ASSERT_TRUE(::CopyFileW((GetDirectoryPart(self) + L"sysinfo_probe.exe").c_str(), browser.c_str(), FALSE));

    // Taken before the launch, so the reported start must fall between this and now, with one
    // second of slack either side.
    const int64_t before = std::time(nullptr);
    Child child;
    std::wstring commandLine = L"\"" + browser + L"\" wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command-line buffer, which is why a mutable std::wstring's
    // data() is passed instead of a literal.
    ASSERT_TRUE(
        ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    child.process.Reset(info.hProcess);
    child.thread.Reset(info.hThread);
    child.id = info.dwProcessId;

    std::vector<BrowserProcess> processes;
    ASSERT_TRUE(ListBrowserProcesses(processes));
    const BrowserProcess* found = nullptr;
    for (const BrowserProcess& process : processes) {
        // Every listed entry, not only the child, must carry a name that IsBrowserName accepts.
        EXPECT_TRUE(IsBrowserName(process.fileName)) << Narrow(process.fileName);
        if (process.processId == child.id) found = &process;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Narrow(found->fileName), "firefox.exe");
    EXPECT_TRUE(found->listed);
    EXPECT_FALSE(found->suspended);
    ASSERT_TRUE(found->startKnown);
    EXPECT_GE(found->startSeconds, before - 1);
    EXPECT_LE(found->startSeconds, std::time(nullptr) + 1);
    ::TerminateProcess(child.process.Get(), 0);
    ::WaitForSingleObject(child.process.Get(), 10000);
}

}  // namespace
