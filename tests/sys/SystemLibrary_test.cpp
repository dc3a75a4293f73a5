#include "sys/SystemLibrary.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "sys/FileUtil.h"
#include "tests/support/InstallerProcess.h"

namespace {

// The stand-in DLL leaves "<its path>.loaded" when loaded, then refuses to load.
class PlantedBesideTheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        folder_ = GetDirectoryPart(self);
        ASSERT_TRUE(::CopyFileW((folder_ + L"planted\\winhttp.dll").c_str(), Planted().c_str(), FALSE));
    }
    void TearDown() override {
        RemoveFile(Planted());
        RemoveFile(Marker());
    }
    std::wstring Planted() const { return folder_ + kName; }
    std::wstring Marker() const { return Planted() + L".loaded"; }

    static constexpr wchar_t kName[] = L"tarvel_planted.dll";
    std::wstring folder_;
};

TEST_F(PlantedBesideTheProgram, IsNeverLoadedAsASystemLibrary) {
    EXPECT_EQ(LoadSystemLibrary(kName), nullptr);
    EXPECT_FALSE(CSystemLibrary(kName).IsLoaded());
    EXPECT_FALSE(FileExists(Marker()));
    // The ordinary search finds it in the program's folder.
    EXPECT_EQ(::LoadLibraryW(kName), nullptr);
    EXPECT_TRUE(FileExists(Marker()));
}

// The installer's first static initialiser takes the program's folder out of
// the search before any other one can load a DLL by name.
TEST_F(PlantedBesideTheProgram, IsNotFoundByTheInstallersOtherStaticInitialisers) {
    constexpr DWORD kProbeTimeoutMs = 60000;
    const ProcessResult probe = RunProgram(folder_ + L"dll_search_order_probe.exe", kProbeTimeoutMs);
    ASSERT_TRUE(probe.finished);
    EXPECT_EQ(probe.exitCode, 0u) << "the probe's initialiser never ran";
    EXPECT_FALSE(FileExists(Marker()));
}

TEST_F(PlantedBesideTheProgram, IsLoadedByItsFullPathOnly) {
    EXPECT_EQ(LoadLibraryAtPath(kName), nullptr);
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
