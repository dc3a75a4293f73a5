/*
 * Tests CInstallDriver against two fakes: a ScriptedDownloader whose Start and Poll answers each
 * test sets, and a RecordingSink that counts the driver's callbacks. An InstallDriverEnvironment
 * hands the driver the fixture's logger and a factory that returns the fixture's downloader.
 * StartDownload then polls that downloader repeatedly while the test thread reads the fakes, which
 * is why their fields are atomics and the tests wait with WaitUntil. For a ready download, a copy
 * of exit_fixture.exe stands in the scratch folder as the package, so the fixture's exit code
 * decides the install outcome. Each test then checks the percent, the sink counts and the logged
 * events.
 */
#include "download/InstallDriver.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "sys/FileUtil.h"
#include "sys/PackageFolder.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/ScratchFolder.h"

namespace {

// A downloader that answers Start and Poll as the test scripts it.
class ScriptedDownloader : public IDownloader {
public:
    // Returned by Start; false makes StartDownload fail at once without polling.
    std::atomic<bool> startAnswer{true};
    // Returned by every Poll. It starts as kRunning so the driver keeps polling until a test sets
    // kReady, kFailed or kDestroying.
    std::atomic<int32_t> state{kRunning};
    // The driver scales this value; 50 here gives 40 percent overall.
    std::atomic<int32_t> progress{0};
    // Counts Poll calls so a test can see that the driver stopped polling.
    std::atomic<int32_t> polls{0};
    // Counts Start calls; a retry on the same downloader shows as 2.
    std::atomic<int32_t> starts{0};
    // Set by Release so a test can check that destroying the driver released the downloader.
    std::atomic<bool> released{false};
    std::wstring filePath;

    bool Start() override {
        ++starts;
        return startAnswer;
    }
    bool Reserved1() override { return false; }
    bool Reserved2() override { return false; }
    bool Reserved3() override { return false; }
    int32_t GetProgress() override { return progress; }
    int32_t Poll() override {
        ++polls;
        return state;
    }
    void Release() override { released = true; }
    std::wstring GetFilePath() override { return filePath; }
    // DownloadFillsTheFirstEightyPercent expects DownloadUrl to pass this text through unchanged.
    std::string GetDownloadUrl() override { return "http://127.0.0.3:18080/pkg/tarvel_setup.exe"; }
    // Held as the real downloader holds what it verified; null for a missing file.
    void* GetPackageHandle() override {
        // Opens the file only while held is empty, so repeated calls return the same handle; after
        // a failed open, each call tries again.
        if (!held) held.Reset(OpenHeldPackage(filePath));
        return held.Get();
    }
    // Keeps the handle that GetPackageHandle returns for as long as this fake lives.
    FileHandle held;
};

// Each callback only increments its counter, so a test can assert that a failure was reported
// exactly once.
class RecordingSink : public IInstallDriverSink {
public:
    std::atomic<int32_t> progress{0};
    std::atomic<int32_t> downloadFailed{0};
    std::atomic<int32_t> installFailed{0};

    void OnProgress() override { ++progress; }
    void OnDownloadFailed() override { ++downloadFailed; }
    void OnInstallFailed() override { ++installFailed; }
};

// Checks condition every 10 ms until it holds or timeoutMs pass. The unsigned difference of
// GetTickCount values stays right across the counter's wrap. It returns false on timeout, so
// ASSERT_TRUE fails the test instead of hanging it.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = 10000) {
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(10);
    }
    return true;
}

// Path of exit_fixture.exe beside the running test executable.
std::wstring ExitFixture() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return GetDirectoryPart(self) + L"exit_fixture.exe";
}

// Reads at most 4096 wide characters (8192 bytes) in one ReadFile call and returns empty when the
// file cannot be opened. An odd trailing byte is dropped by the division, e.g. 11 bytes give 5
// characters.
std::wstring ReadWideFile(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::wstring text(4096, L'\0');
    DWORD read = 0;
    ::ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    ::CloseHandle(file);
    text.resize(read / sizeof(wchar_t));
    return text;
}

class InstallDriverTest : public ::testing::Test {
protected:
    // The factory returns the fixture's own downloader, so the fixture keeps ownership and can
    // inspect the fake after the driver is gone.
    InstallDriverEnvironment Environment() {
        InstallDriverEnvironment env;
        env.logger = &logger_;
        env.createDownloader = [this] { return &downloader_; };
        return env;
    }
    // A copy of the fixture that exits with code when run as the package.
    void PackageExitingWith(uint32_t code) {
        // The copy is named after the code, e.g. exit_0.exe; the silent-install test reads
        // exit_0.cmdline from the same folder.
        downloader_.filePath = scratch_.Path(L"exit_" + std::to_wstring(code) + L".exe");
        // FALSE lets the copy overwrite an existing file of that name.
        ASSERT_TRUE(::CopyFileW(ExitFixture().c_str(), downloader_.filePath.c_str(), FALSE));
    }
    // Names of the logged events, in logging order.
    std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (const auto& event : logger_.All())
            names.push_back(event.name);
        return names;
    }

    ScratchFolder scratch_;
    RecordingLogger logger_;
    ScriptedDownloader downloader_;
    RecordingSink sink_;
};

TEST_F(InstallDriverTest, DownloadFillsTheFirstEightyPercent) {
    CInstallDriver driver(sink_, Environment());
    downloader_.progress = 50;
    ASSERT_TRUE(driver.StartDownload(L"C:\\Apps\\Demo"));
    // Three progress callbacks show that several polls have run before ComputePercent is read; 50
    // download progress gives 50 * 80 / 100 = 40.
    ASSERT_TRUE(WaitUntil([&] { return sink_.progress >= 3; }));
    EXPECT_EQ(driver.ComputePercent(), 40);
    // Nothing is installed while the download is still running.
    EXPECT_FALSE(driver.TakeInstalled());
    EXPECT_EQ(driver.DownloadUrl(), "http://127.0.0.3:18080/pkg/tarvel_setup.exe");
}

TEST_F(InstallDriverTest, ARefusedStartIsAFailedDownloadAtOnce) {
    downloader_.startAnswer = false;
    CInstallDriver driver(sink_, Environment());
    EXPECT_FALSE(driver.StartDownload(L"C:\\Apps\\Demo"));
    // A refused Start is reported synchronously. The 200 ms sleep and zero polls then show that no
    // polling began.
    EXPECT_EQ(sink_.downloadFailed, 1);
    ::Sleep(200);
    EXPECT_EQ(downloader_.polls, 0);
}

TEST_F(InstallDriverTest, AFailedDownloadIsReportedOnceAndStopsTheTicks) {
    // Both kFailed and kDestroying must end the download as failed. Each pass builds its own sink,
    // logger and downloader so counts do not carry over.
    for (int32_t state : {IDownloader::kFailed, IDownloader::kDestroying}) {
        RecordingSink sink;
        RecordingLogger logger;
        ScriptedDownloader downloader;
        downloader.state = state;
        InstallDriverEnvironment env;
        env.logger = &logger;
        env.createDownloader = [&] { return &downloader; };
        CInstallDriver driver(sink, env);
        ASSERT_TRUE(driver.StartDownload(L"C:\\Apps\\Demo"));
        ASSERT_TRUE(WaitUntil([&] { return sink.downloadFailed > 0; })) << state;
        ::Sleep(300);
        EXPECT_EQ(sink.downloadFailed, 1) << state;
        EXPECT_EQ(downloader.polls, 1) << state;
        const auto events = logger.All();
        ASSERT_EQ(events.size(), 1u) << state;
        EXPECT_EQ(events[0].name, "pSoftDownloadResult");
        EXPECT_EQ(events[0].texts.at("soft_download_status"), "下载失败");
        // A failed download logs only pSoftDownloadResult, with download_time -1.
        EXPECT_EQ(events[0].ints.at("download_time"), -1);
    }
}

TEST_F(InstallDriverTest, AReadyPackageRunsSilentlyIntoTheFolderAndSucceeds) {
    PackageExitingWith(0);
    downloader_.state = IDownloader::kReady;
    CInstallDriver driver(sink_, Environment());
    // With SetJoinPlan(false) the command line carries -noexperience, matching
    // BuildInstallerCommandLine with false.
    driver.SetJoinPlan(false);
    ASSERT_TRUE(driver.StartDownload(L"C:\\Apps\\Demo"));
    ASSERT_TRUE(WaitUntil([&] { return driver.ComputePercent() == 100; }));
    // TakeInstalled answers true once and then false, so it consumes the installed flag.
    EXPECT_TRUE(driver.TakeInstalled());
    EXPECT_FALSE(driver.TakeInstalled());
    EXPECT_EQ(ReadWideFile(scratch_.Path(L"exit_0.cmdline")),
              L"\"" + downloader_.filePath +
                  L"\" /SILENT /VERYSILENT /SP- /noicons -noexperience -nowelcome /DIR=\"C:\\Apps\\Demo\"");
    // A successful install logs only vSoftInstallStart.
    EXPECT_EQ(EventNames(), std::vector<std::string>{"vSoftInstallStart"});
    EXPECT_EQ(sink_.installFailed, 0);
}

TEST_F(InstallDriverTest, AFailedInstallationReportsItsExitCode) {
    // Only a package the downloader holds, signed by the profile's signer,
    // runs; any other is a failed installation with its own code.
    const std::wstring signatureFixtures = GetDirectoryPart(ExitFixture()) + L"..\\sys\\signed\\";
    struct Case {
        const char* name;
        std::wstring program;  // empty: no file at all
        uint32_t code;
        const char* status;
    };
    // Exit codes are reported in decimal as unsigned 32-bit values, e.g. 4294967295. The three
    // refused packages share one status and never run.
    const Case cases[] = {
        {"exit code 5", ExitFixture(), 5, "5"},
        {"all 32 bits", ExitFixture(), 4294967295u, "4294967295"},
        {"no such file, so nothing held", L"", 0, "2148204548"},
        {"unsigned", signatureFixtures + L"unsigned.exe", 0, "2148204548"},
        {"signed by another signer", signatureFixtures + L"other.exe", 0, "2148204548"},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        RecordingLogger logger;
        ScriptedDownloader downloader;
        downloader.state = IDownloader::kReady;
        // The unsigned and other-signer cases also copy to exit_0.exe, overwriting the previous
        // case's copy.
        downloader.filePath = scratch_.Path(L"exit_" + std::to_wstring(c.code) + L".exe");
        if (!c.program.empty()) {
            ASSERT_TRUE(::CopyFileW(c.program.c_str(), downloader.filePath.c_str(), FALSE)) << c.name;
        } else {
            // No file is copied, so GetPackageHandle returns null.
            downloader.filePath = scratch_.Path(L"missing.exe");
        }
        InstallDriverEnvironment env;
        env.logger = &logger;
        env.createDownloader = [&] { return &downloader; };
        CInstallDriver driver(sink, env);
        ASSERT_TRUE(driver.StartDownload(L"C:\\Apps\\Demo")) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return sink.installFailed > 0; })) << c.name;
        ::Sleep(200);
        EXPECT_EQ(sink.installFailed, 1) << c.name;
        EXPECT_FALSE(driver.TakeInstalled()) << c.name;
        const auto events = logger.All();
        ASSERT_EQ(events.size(), 2u) << c.name;
        EXPECT_EQ(events[0].name, "vSoftInstallStart");
        EXPECT_EQ(events[1].name, "vSoftInstallError");
        EXPECT_EQ(events[1].texts.at("error_status"), c.status) << c.name;
        // The manual installation is offered only a package that may run.
        EXPECT_EQ(driver.PackagePath().empty(), std::string(c.status) == "2148204548") << c.name;
    }
}

// A retry after a failed installation runs the same file again: the
// downloader is kept and asked to start, which answers at once for a ready file.
TEST_F(InstallDriverTest, ARetryKeepsTheDownloader) {
    // Exit code 5 makes every run a failed installation.
    PackageExitingWith(5);
    downloader_.state = IDownloader::kReady;
    CInstallDriver driver(sink_, Environment());
    ASSERT_TRUE(driver.StartDownload(L"C:\\Apps\\Demo"));
    ASSERT_TRUE(WaitUntil([&] { return sink_.installFailed == 1; }));
    ASSERT_TRUE(driver.StartDownload(L"C:\\Apps\\Demo"));
    ASSERT_TRUE(WaitUntil([&] { return sink_.installFailed == 2; }));
    // Start ran twice on one downloader, and PackagePath still names the file after the failure.
    EXPECT_EQ(downloader_.starts, 2);
    EXPECT_EQ(driver.PackagePath(), downloader_.filePath);
}

TEST_F(InstallDriverTest, DestructionStopsTheTicksAndReleasesTheDownloader) {
    {
        CInstallDriver driver(sink_, Environment());
        ASSERT_TRUE(driver.StartDownload(L"C:\\Apps\\Demo"));
        ASSERT_TRUE(WaitUntil([&] { return sink_.progress > 0; }));
    }
    EXPECT_TRUE(downloader_.released);
    const int32_t polls = downloader_.polls;
    ::Sleep(200);
    EXPECT_EQ(downloader_.polls, polls);
}

}  // namespace
