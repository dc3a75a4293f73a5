#include "sys/SystemLibrary.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "sys/FileUtil.h"
#include "tests/support/InstallerProcess.h"

namespace {

// The stand-in DLL leaves "<its path>.loaded" when loaded, then refuses to load.
// CTest runs these tests side by side: each plants a copy under a name of its
// own, or one would load, overwrite or remove another's.
class PlantedBesideTheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        folder_ = GetDirectoryPart(self);
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        name_ = L"tarvel_planted_" + std::wstring(test.begin(), test.end()) + L".dll";
        ASSERT_TRUE(Plant(name_));
    }
    void TearDown() override {
        for (const std::wstring& name : planted_) {
            RemoveFile(folder_ + name);
            RemoveFile(folder_ + name + L".loaded");
        }
    }
    bool Plant(const std::wstring& name) {
        planted_.push_back(name);
        return ::CopyFileW((folder_ + L"planted\\winhttp.dll").c_str(), (folder_ + name).c_str(), FALSE) != FALSE;
    }
    std::wstring Planted() const { return folder_ + name_; }
    std::wstring Marker() const { return Planted() + L".loaded"; }

    std::wstring folder_;
    std::wstring name_;
    std::vector<std::wstring> planted_;
};

TEST_F(PlantedBesideTheProgram, IsNeverLoadedAsASystemLibrary) {
    EXPECT_EQ(LoadSystemLibrary(name_.c_str()), nullptr);
    EXPECT_FALSE(CSystemLibrary(name_.c_str()).IsLoaded());
    EXPECT_FALSE(FileExists(Marker()));
    // The ordinary search finds it in the program's folder.
    EXPECT_EQ(::LoadLibraryW(name_.c_str()), nullptr);
    EXPECT_TRUE(FileExists(Marker()));
}

// The installer's first static initialiser takes the program's folder out of
// the search before any other one can load a DLL by name.
TEST_F(PlantedBesideTheProgram, IsNotFoundByTheInstallersOtherStaticInitialisers) {
    constexpr DWORD kProbeTimeoutMs = 60000;
    const std::wstring probeName = L"tarvel_planted.dll";  // the name the probe asks for
    ASSERT_TRUE(Plant(probeName));
    const ProcessResult probe = RunProgram(folder_ + L"dll_search_order_probe.exe", kProbeTimeoutMs);
    ASSERT_TRUE(probe.finished);
    EXPECT_EQ(probe.exitCode, 0u) << "the probe's initialiser never ran";
    EXPECT_FALSE(FileExists(folder_ + probeName + L".loaded"));
}

TEST_F(PlantedBesideTheProgram, IsLoadedByItsFullPathOnly) {
    EXPECT_EQ(LoadLibraryAtPath(name_), nullptr);
    EXPECT_EQ(LoadLibraryAtPath(L"planted\\winhttp.dll"), nullptr);
    EXPECT_FALSE(FileExists(Marker()));
    EXPECT_EQ(LoadLibraryAtPath(Planted()), nullptr);
    EXPECT_TRUE(FileExists(Marker()));
}

TEST(SystemLibrary, ResolvesTheFunctionsOfASystemDll) {
    const CSystemLibrary version(L"version.dll");
    ASSERT_TRUE(version.IsLoaded());
    using InfoSizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    EXPECT_NE(version.Resolve<InfoSizeFn>("GetFileVersionInfoSizeW"), nullptr);
    EXPECT_EQ(version.Resolve<InfoSizeFn>("NoSuchExport"), nullptr);
    const CSystemLibrary missing(L"no-such-library.dll");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.Resolve<InfoSizeFn>("GetFileVersionInfoSizeW"), nullptr);
}

}  // namespace
