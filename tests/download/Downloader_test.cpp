/*
 * Drives the downloader against the local test cloud, one scenario per test. Each test sets the
 * server's behaviour with cloud::Set and fills the fixture's StubPkgInfo. It builds a downloader
 * from env_ with Make and polls it through Download until it leaves kRunning. It then checks the
 * file on disk, the cloud's request log (GET ranges, HEAD counts, connection times), the logged
 * events, the reread cache configuration and the resume state file. Because a downloader takes
 * env_ when it is made, a test that swaps the cache, logger or product info reassigns env_ first.
 * cloud::Control("reset") between runs lets a test count only that run's requests.
 */
#include "download/Downloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "core/AppInfo.h"
#include "core/CacheConfig.h"
#include "download/ResumeState.h"
#include "net/NetworkSettings.h"
#include "server/PkgInfo.h"
#include "sys/FileStream.h"
#include "sys/FileUtil.h"
#include "sys/Md5.h"
#include "sys/PackageFolder.h"
#include "sys/TextEncoding.h"
#include "sys/Win32Handle.h"
#include "tests/support/LocalCloud.h"
#include "tests/support/ScratchFolder.h"

using cloud::CloudTest;

namespace {

// Default and only URL the stub hands out; the cloud logs requests to this address under "cdn",
// and tests compare GetDownloadUrl with it after a successful run.
constexpr char kPackageUrl[] = "http://127.0.0.3:18080/pkg/tarvel_setup.exe";
// The same package path at the gateway's address, for a HEAD that is never answered.
constexpr char kGatewayPackageUrl[] = "http://127.0.0.1:18080/pkg/tarvel_setup.exe";
constexpr char kSupportHost[] = "127.0.0.4";
// Probe port for the case where no probe host is meant to answer, so the URL query has to give up.
constexpr uint16_t kNothingListens = 18099;
// Upper bound for one Download call; if it runs out, Download returns kRunning and the state
// assertions fail instead of the test hanging.
constexpr DWORD kDownloadWaitMs = 90000;

// Package information whose every answer is a public field the test sets directly; nothing is
// cached, so a change made between runs shows in the next downloader's calls.
class StubPkgInfo final : public IPkgInfo {
public:
    // Atomic because the downloader's threads read it while a test may change it; kDone means the
    // information is ready, kRunning makes the downloader wait and probe.
    std::atomic<int32_t> status{kDone};
    // Reads by the downloader's own threads: the query thread has begun to wait.
    std::atomic<int32_t> threadReads{0};
    std::string versionCode = "3.1.0.0";
    std::vector<std::string> urls{kPackageUrl};
    std::string md5;

    int32_t GetStatus() override {
        // testThread_ is fixed when the fixture is constructed on the test thread, so only reads
        // made by other threads count; ReleasingEndsEveryThreadWithinASecond waits for the first
        // such read.
        if (::GetCurrentThreadId() != testThread_) ++threadReads;
        return status;
    }
    int64_t GetPackageSize() override { return 0; }
    int64_t GetInstallationSize() override { return 0; }
    // An empty version is reported as nullptr, not as an empty string.
    const char* GetVersionCode() override { return versionCode.empty() ? nullptr : versionCode.c_str(); }
    int32_t GetUrlCount() override { return static_cast<int32_t>(urls.size()); }
    // at() throws for an index outside urls, so a downloader asking past GetUrlCount fails loudly
    // here.
    const char* GetUrl(int32_t index) override { return urls.at(static_cast<size_t>(index)).c_str(); }
    // An empty md5 is reported as nullptr: no announced digest. Tests clear it to cover the
    // unannounced path.
    const char* GetMd5() override { return md5.empty() ? nullptr : md5.c_str(); }
    void Reset() override {}

private:
    const DWORD testThread_ = ::GetCurrentThreadId();
};

// The installed product as its uninstall entry would name it; the versions of
// package files are still read from the files.
class InstalledProduct final : public CAppInfo {
public:
    // An empty version also leaves the path empty, which is how a case says the product is not
    // installed.
    explicit InstalledProduct(std::wstring version)
        : CAppInfo(L"SOFTWARE\\TarvelTests\\NotInstalled"),
          version_(std::move(version)),
          path_(version_.empty() ? L"" : L"C:\\Program Files\\Tarvel\\Tarvel.exe") {}
    const std::wstring& GetInstalledPath() override { return path_; }
    const std::wstring& GetInstalledVersion() override { return version_; }

private:
    std::wstring version_;
    std::wstring path_;
};

// Path of the versioned program fixture, found relative to the running test executable's own
// folder.
std::wstring VersionFixture() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return GetDirectoryPart(self) + L"..\\core\\version_3_6_13_246.exe";
}

// Reads the whole file into a string sized from GetSize; a zero-length file gives an empty string
// without any Read call.
std::string ReadWholeFile(const std::wstring& path) {
    CFileStream file(CorvanFileOpen(kOpenReadShared, path));
    // The tests call this while a ready downloader still holds its package handle, so the open
    // must succeed next to that handle.
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Each event's name with its texts, for a failure's message.
std::string EventNames(cloud::Events& events) {
    std::string names;
    for (const auto& event : events.All()) {
        names += event.name;
        for (const auto& [key, text] : event.texts)
            names += " " + key + "=" + text;
        names += "; ";
    }
    return names;
}

class DownloaderTest : public CloudTest {
protected:
    // scratch_ is declared before cache_, so it exists when the initializer asks it for the config
    // path; env_ only points at fixture members, which outlive each downloader made from it.
    DownloaderTest() : cache_(std::make_unique<CCacheConfig>(scratch_.Path(L"config.ini"))) {
        env_.pkgInfo = &pkg_;
        env_.logger = &events_;
        env_.cache = cache_.get();
        env_.appInfo = &appInfo_;
        env_.packageFolderBase = scratch_.Path(L"Packages");
    }

    // Starts a downloader and polls it like the driver until it settles.
    int32_t Download(IDownloader& downloader) {
        EXPECT_TRUE(downloader.Start());
        int32_t state = IDownloader::kRunning;
        // state is updated inside the predicate, so the value returned is the one that ended the
        // wait.
        WaitUntil([&] { return (state = downloader.Poll()) != IDownloader::kRunning; }, kDownloadWaitMs);
        return state;
    }

    // The deleter calls Release rather than delete, since the downloader is ended through its
    // interface; resetting the pointer is what ends its threads.
    std::unique_ptr<IDownloader, void (*)(IDownloader*)> Make() {
        return {CreateDownloader(env_), [](IDownloader* d) { d->Release(); }};
    }

    // Milliseconds that releasing the downloader takes, with every thread it ran.
    static long long ReleaseTimed(std::unique_ptr<IDownloader, void (*)(IDownloader*)>& downloader) {
        const auto start = std::chrono::steady_clock::now();
        downloader.reset();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }

    // The trailing backslash lets the file names below be appended directly.
    std::wstring PackageFolder() const { return scratch_.Path(L"Packages\\"); }
    // The file name is the last segment of kPackageUrl.
    std::wstring PackageFile() const { return PackageFolder() + L"tarvel_setup.exe"; }
    std::wstring StateFile() const { return PackageFolder() + L"download.state"; }

    // Where the package GETs after the first skip of the log began, in order.
    static std::vector<int64_t> GetStarts(size_t skip = 0) {
        std::vector<int64_t> starts;
        const auto gets = cloud::Requests("cdn", "GET");
        for (size_t i = skip; i < gets.size(); ++i)
            starts.push_back(ParseInt64(std::string_view(gets[i].range).substr(6)));
        std::sort(starts.begin(), starts.end());
        return starts;
    }

    // Must follow cloud::PackageBytes for the current settings, since package_size changes the
    // bytes and hence the digest.
    void AnnounceServedMd5() { pkg_.md5 = Md5OfBytes(package_.data(), static_cast<std::ptrdiff_t>(package_.size())); }

    // Returns download_time as text for each result event with the given status; a reuse with no
    // download is expected to record "-1".
    std::vector<std::string> Results(const char* status) {
        std::vector<std::string> found;
        for (const auto& event : events_.All())
            if (event.name == "pSoftDownloadResult" && event.texts.at("soft_download_status") == status)
                found.push_back(std::to_string(event.ints.at("download_time")));
        return found;
    }

    ScratchFolder scratch_;
    StubPkgInfo pkg_;
    cloud::Events events_;
    CAppInfo appInfo_{L"SOFTWARE\\TarvelTests\\NotInstalled"};
    std::unique_ptr<CCacheConfig> cache_;
    DownloadEnvironment env_;
    // The bytes the cloud serves for the current settings, which the file on disk must equal.
    std::string package_;
};

}  // namespace

// Two GETs, one per half: for 12582917 bytes half is 6291458, so the ranges are "bytes=0-6291457"
// and "bytes=6291458-12582916".
TEST_F(DownloaderTest, DownloadsBothHalvesVerifiesAndCachesThePackage) {
    package_ = cloud::PackageBytes();
    AnnounceServedMd5();
    auto downloader = Make();
    ASSERT_EQ(Download(*downloader), IDownloader::kReady);

    EXPECT_EQ(downloader->GetFilePath(), PackageFile());
    EXPECT_TRUE(ReadWholeFile(downloader->GetFilePath()) == package_);
    EXPECT_EQ(downloader->GetProgress(), 100);
    EXPECT_EQ(downloader->GetDownloadUrl(), kPackageUrl);
    auto gets = cloud::Requests("cdn", "GET");
    ASSERT_EQ(gets.size(), 2u);
    const int64_t half = static_cast<int64_t>(package_.size()) / 2;
    std::vector<std::string> ranges{gets[0].range, gets[1].range};
    // Sorting the strings orders them by start because the first begins with "bytes=0" and half
    // starts with a nonzero digit.
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges[0], "bytes=0-" + std::to_string(half - 1));
    EXPECT_EQ(ranges[1], "bytes=" + std::to_string(half) + "-" + std::to_string(package_.size() - 1));
    EXPECT_EQ(Results("下载成功").size(), 1u);
    EXPECT_EQ(events_.All().front().name, "vSoftDownloadStart");

    // A fresh CCacheConfig reads the file back, so the digest and path checked are the ones
    // written to disk, not the in-memory copy.
    const CCacheConfig reread(scratch_.Path(L"config.ini"));
    EXPECT_EQ(WideToUtf8(reread.CachedMd5()), pkg_.md5);
    EXPECT_EQ(reread.CachedPath(), downloader->GetFilePath());
}

// The digest grows while the bytes arrive; what it hands to the cache (the
// file's own digest when the gateway announced none) must be the file's
// whatever order and repetition the bytes came in.
TEST_F(DownloaderTest, TheDigestTakenWhileDownloadingIsTheFiles) {
    // Each case gives server settings and whether the gateway announces the digest; without an
    // announcement the cache must still get the file's true MD5.
    const struct {
        const char* what;
        const char* settings;
        bool announce;
    } cases[] = {
        {"both halves", "", false},
        {"a server that ignores ranges", "no_ranges=1", false},
        {"cuts in both segments", "cut_after=300000&cut_count=2", false},
        {"ignored ranges and cuts, the md5 announced", "no_ranges=1&cut_after=1500000&cut_count=2", true},
        // Large enough for the rates to be measured: the second half's
        // worker may wait for the digest, hashing the first half's bytes
        // from the disk meanwhile.
        {"a link both halves share", "package_size=16000000&link_rate=100663296", true},
    };
    // package_ is fetched after the settings because package_size changes what is served.
    for (const auto& c : cases) {
        cloud::Control("reset");
        if (*c.settings != '\0') cloud::Set(c.settings);
        package_ = cloud::PackageBytes();
        // Cleared so an earlier case's announced digest does not carry into a case that announces
        // none.
        pkg_.md5.clear();
        if (c.announce) AnnounceServedMd5();
        auto downloader = Make();
        ASSERT_EQ(Download(*downloader), IDownloader::kReady) << c.what;
        EXPECT_TRUE(ReadWholeFile(downloader->GetFilePath()) == package_) << c.what;
        const CCacheConfig reread(scratch_.Path(L"config.ini"));
        // Whether announced or computed while downloading, the recorded digest must equal one
        // computed here over the expected bytes.
        EXPECT_EQ(WideToUtf8(reread.CachedMd5()),
                  Md5OfBytes(package_.data(), static_cast<std::ptrdiff_t>(package_.size())))
            << c.what;
    }
}

TEST_F(DownloaderTest, TheNextRunReusesTheCachedPackageWithoutAskingTheCdn) {
    // The cloud serves the version fixture as the package, so the cached file carries version
    // 3.6.13.246.
    cloud::Set("package_file=" TARVEL_BINARY_DIR "/tests/core/version_3_6_13_246.exe");
    package_ = cloud::PackageBytes();
    AnnounceServedMd5();
    // A newer announced version makes the first run download instead of looking for a reusable
    // file.
    pkg_.versionCode = "9.9.9.9";
    ASSERT_EQ(Download(*Make()), IDownloader::kReady);

    cloud::Control("reset");
    // A new config object reread from disk, reassigned into env_ before Make, makes the second
    // downloader see only what the first one persisted.
    cache_ = std::make_unique<CCacheConfig>(scratch_.Path(L"config.ini"));
    env_.cache = cache_.get();
    // Now the announced version equals the cached file's, so the cached package is expected to
    // serve.
    pkg_.versionCode = "3.6.13.246";
    auto again = Make();
    EXPECT_TRUE(again->Start());
    // A single Poll already gives kReady, and the empty log shows that no HEAD or GET was sent.
    EXPECT_EQ(again->Poll(), IDownloader::kReady);
    EXPECT_EQ(again->GetFilePath(), PackageFile());
    EXPECT_EQ(Results("存在本地文件"), std::vector<std::string>{"-1"});
    EXPECT_TRUE(cloud::Log().empty());
}

// The configuration file lies in the user's own folder: a program it names
// outside the package folder is never taken for the package, whatever its
// version, whatever digest the file records and even when the gateway
// announces that digest. The package is downloaded, or nothing runs.
TEST_F(DownloaderTest, AProgramPlantedThroughTheConfigurationIsNeverThePackage) {
    // A valid program outside the package folder, recorded below in the configuration as the
    // cached package with its true digest.
    const std::wstring planted = scratch_.Path(L"planted\\setup.exe");
    ASSERT_TRUE(CreateDirectoryPath(scratch_.Path(L"planted")));
    ASSERT_TRUE(::CopyFileW(VersionFixture().c_str(), planted.c_str(), FALSE));
    const std::string plantedMd5 = Md5OfFile(planted);
    package_ = cloud::PackageBytes();
    struct Case {
        const char* what;
        const char* cloudSettings;
        bool gatewayNamesThePlantedDigest;
        int32_t state;
    };
    // Only the first case can succeed, by downloading; when the gateway announces the planted
    // digest, the served package cannot match it, and the 404 case has no URL to download from.
    const Case cases[] = {
        {"the version path", "", false, IDownloader::kReady},
        {"the version path, the gateway announcing the planted digest", "", true, IDownloader::kFailed},
        {"the reuse on failure", "head_status=404", false, IDownloader::kFailed},
    };
    for (const Case& c : cases) {
        cloud::Control("reset");
        if (*c.cloudSettings != '\0') cloud::Set(c.cloudSettings);
        cache_ = std::make_unique<CCacheConfig>(scratch_.Path(L"config.ini"));
        // Each case starts from a config that records the planted file and its digest, and is
        // reassigned into env_ before Make.
        ASSERT_TRUE(cache_->ValidateCache(Utf8ToWide(plantedMd5), planted, false)) << c.what;
        env_.cache = cache_.get();
        pkg_.versionCode = "3.6.13.246";
        if (c.gatewayNamesThePlantedDigest) {
            pkg_.md5 = plantedMd5;
        } else {
            AnnounceServedMd5();
        }
        cloud::Events events;
        env_.logger = &events;
        auto downloader = Make();
        EXPECT_EQ(Download(*downloader), c.state) << c.what;
        EXPECT_NE(downloader->GetFilePath(), planted) << c.what;
        if (c.state == IDownloader::kReady) {
            EXPECT_EQ(downloader->GetFilePath(), PackageFile()) << c.what;
            EXPECT_TRUE(ReadWholeFile(downloader->GetFilePath()) == package_) << c.what;
        } else {
            // A failed run must leave no package handle.
            EXPECT_EQ(downloader->GetPackageHandle(), nullptr) << c.what;
        }
        // No run may report the status used when a local file is reused.
        for (const auto& event : events.All()) {
            if (event.name != "pSoftDownloadResult") continue;
            EXPECT_NE(event.texts.at("soft_download_status"), "存在本地文件") << c.what;
        }
    }
}

// A package of the folder is only reused while its bytes are still what the
// gateway announces: one changed since it was cached is downloaded again.
TEST_F(DownloaderTest, ACachedPackageWhoseDigestIsNoLongerTheGatewaysIsDownloadedAgain) {
    // The served package is the version fixture, and the announced version matches it, so the
    // second run would reuse the cached file if its digest were not checked.
    cloud::Set("package_file=" TARVEL_BINARY_DIR "/tests/core/version_3_6_13_246.exe");
    package_ = cloud::PackageBytes();
    AnnounceServedMd5();
    pkg_.versionCode = "3.6.13.246";
    ASSERT_EQ(Download(*Make()), IDownloader::kReady);
    {
        // Opened with no sharing; the handle is closed at the end of the block, before the next
        // downloader runs.
        const FileHandle file(::CreateFileW(PackageFile().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        ::SetFilePointer(file.Get(), 600, nullptr, FILE_BEGIN);
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(file.Get(), "changed", 7, &written, nullptr));
    }

    cloud::Control("reset");
    cloud::Set("package_file=" TARVEL_BINARY_DIR "/tests/core/version_3_6_13_246.exe");
    cache_ = std::make_unique<CCacheConfig>(scratch_.Path(L"config.ini"));
    env_.cache = cache_.get();
    ASSERT_EQ(cache_->CachedPath(), L"");  // the recorded digest no longer matches either
    // Records the changed file with its own new digest, so only the comparison with the gateway's
    // announced MD5 can reject it.
    ASSERT_TRUE(cache_->ValidateCache(Utf8ToWide(Md5OfFile(PackageFile())), PackageFile(), false));
    auto again = Make();
    ASSERT_EQ(Download(*again), IDownloader::kReady);
    // At least one GET shows the changed file was downloaded again rather than reused.
    EXPECT_FALSE(cloud::Requests("cdn", "GET").empty());
    EXPECT_TRUE(ReadWholeFile(again->GetFilePath()) == package_);
}

// Another process of the user that tries all the time to write to, rename
// and delete the package file.
class Rewriter {
public:
    // The thread starts in the initializer list; thread_ is declared last, so path_, moved_, stop_
    // and rewrites_ are built before Run can read them.
    Rewriter(std::wstring path, std::wstring moved)
        : path_(std::move(path)), moved_(std::move(moved)), thread_([this] { Run(); }) {}
    ~Rewriter() { Stop(); }
    // Can be called twice, once by a test and once by the destructor: the joinable check makes the
    // second call only return the count.
    int32_t Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return rewrites_;
    }

private:
    void Run() {
        while (!stop_) {
            // Full sharing so this open does not block other openers; it fails only when someone
            // else's sharing forbids it.
            const FileHandle file(::CreateFileW(path_.c_str(), GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            // Counts only writes that succeeded, so zero means every attempt to change the file
            // was refused.
            if (file && ::WriteFile(file.Get(), "MZrewritten", 11, &written, nullptr)) ++rewrites_;
            // The file is renamed away and straight back, so a successful move leaves the same
            // name in place.
            if (::MoveFileW(path_.c_str(), moved_.c_str())) ::MoveFileW(moved_.c_str(), path_.c_str());
            ::Sleep(0);
        }
    }

    std::wstring path_;
    std::wstring moved_;
    std::atomic<bool> stop_{false};
    std::atomic<int32_t> rewrites_{0};
    std::thread thread_;
};

// While the package downloads and after its last byte, what the downloader
// hands over is exactly what its digest covered, or the download fails.
// Between the writer's close and the held handle's open the rewriter may get
// in (Wine lets it, Windows' access list would not): that download fails, and
// the next one, without a rewriter, succeeds.
TEST_F(DownloaderTest, AProcessRewritingThePackageNeverChangesWhatWasVerified) {
    // A one-second stall after 1000000 bytes keeps the download running long enough for the
    // rewriter to keep trying.
    cloud::Set("stall_after=1000000&stall_seconds=1");
    package_ = cloud::PackageBytes();
    AnnounceServedMd5();
    auto downloader = Make();
    int32_t state = IDownloader::kFailed;
    int32_t rewrites = 0;
    {
        Rewriter rewriter(PackageFile(), PackageFolder() + L"moved.exe");
        // The rewriter runs during the whole download and for 300 ms after it settles.
        state = Download(*downloader);
        ::Sleep(300);
        rewrites = rewriter.Stop();
    }
    std::cout << "with a rewriter throughout: state " << state << ", rewrites " << rewrites << "\n";
    ASSERT_TRUE(state == IDownloader::kReady || state == IDownloader::kFailed) << state;
    if (state == IDownloader::kFailed) {
        EXPECT_EQ(downloader->GetPackageHandle(), nullptr);
        // A new downloader, with no rewriter running, must succeed.
        downloader = Make();
        state = Download(*downloader);
    } else {
        // A ready download means the rewriter never managed a write.
        EXPECT_EQ(rewrites, 0);
    }
    ASSERT_EQ(state, IDownloader::kReady);
    EXPECT_NE(downloader->GetPackageHandle(), nullptr);
    // With the package handle held, a new rewriter gets no write in, and the file still equals the
    // served bytes.
    Rewriter afterTheLastByte(PackageFile(), PackageFolder() + L"moved.exe");
    ::Sleep(300);
    EXPECT_EQ(afterTheLastByte.Stop(), 0);
    EXPECT_TRUE(ReadWholeFile(downloader->GetFilePath()) == package_);
}

TEST_F(DownloaderTest, ACutConnectionStillGivesTheExactFile) {
    // Cuts the first connection after 300000 bytes, so one of the two segments needs a third GET.
    cloud::Set("cut_after=300000");
    package_ = cloud::PackageBytes();
    AnnounceServedMd5();
    auto downloader = Make();
    ASSERT_EQ(Download(*downloader), IDownloader::kReady);
    EXPECT_TRUE(ReadWholeFile(downloader->GetFilePath()) == package_);
    const auto gets = cloud::Requests("cdn", "GET");
    ASSERT_EQ(gets.size(), 3u);
    auto start = [&](size_t i) { return ParseInt64(std::string_view(gets[i].range).substr(6)); };
    // The third request resumes the cut segment right after its 300000 received bytes, whichever
    // segment was cut.
    EXPECT_TRUE(start(2) == start(0) + 300000 || start(2) == start(1) + 300000) << gets[2].range;
}

TEST_F(DownloaderTest, AWrongMd5ResetsTheSegmentsAndTheNextStartFetchesEverything) {
    package_ = cloud::PackageBytes();
    // An announced digest that no served bytes can match, so every check fails.
    pkg_.md5 = Md5OfBytes("not the package", 15);
    auto downloader = Make();
    // As often as the user retries: each attempt fetches and checks it all again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_EQ(Download(*downloader), IDownloader::kFailed) << "attempt " << attempt;
        EXPECT_EQ(downloader->GetProgress(), 0);
    }

    cloud::Control("reset");
    AnnounceServedMd5();
    ASSERT_EQ(Download(*downloader), IDownloader::kReady);
    EXPECT_TRUE(ReadWholeFile(downloader->GetFilePath()) == package_);
    // Every method is counted: two requests in total means two GETs and no new HEAD, so the URL
    // found earlier is kept.
    const auto gets = cloud::Requests("cdn");
    ASSERT_EQ(gets.size(), 2u) << "no new URL query, both segments from their beginnings";
    // Keeping the text up to the dash turns "bytes=0-6291457" into "bytes=0".
    std::vector<std::string> starts{gets[0].range.substr(0, gets[0].range.find('-')),
                                    gets[1].range.substr(0, gets[1].range.find('-'))};
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::string>{"bytes=0", "bytes=" + std::to_string(package_.size() / 2)}));
}

TEST_F(DownloaderTest, ARedirectLoopFailsThatUrl) {
    // A path the cloud answers with a redirect to itself.
    pkg_.urls = {"http://127.0.0.3:18080/loop"};
    auto downloader = Make();
    EXPECT_EQ(Download(*downloader), IDownloader::kFailed);
    EXPECT_EQ(events_.ErrorStatuses(), (std::vector<std::string>{"获取头信息失败", "参数错误"}));
    EXPECT_TRUE(cloud::Requests("cdn", "GET").empty());
    // The URL reported is the one on the fallback path, the same path the pending-information test
    // sees in the HEAD.
    EXPECT_EQ(downloader->GetDownloadUrl(),
              "https://127.0.0.3:18080/application/soft_package/pc/81974195/software/install.exe");
}

TEST_F(DownloaderTest, ARedirectChainEndsAtTheStoredUrl) {
    // Three redirects before the stored URL, so four HEADs in all.
    pkg_.urls = {"http://127.0.0.3:18080/redirect/3"};
    auto downloader = Make();
    ASSERT_EQ(Download(*downloader), IDownloader::kReady);
    EXPECT_EQ(downloader->GetDownloadUrl(), kPackageUrl);
    EXPECT_EQ(cloud::Requests("cdn", "HEAD").size(), 4u);
}

TEST_F(DownloaderTest, ServerFileNamesStayInsideTheProductFolder) {
    // Each name is served as the file name in a 1000-byte package; only its last component may be
    // used, inside the package folder.
    for (const char* name : {"..\\..\\evil.exe", "C:\\Windows\\evil.exe", "../evil.exe"}) {
        cloud::Control("reset");
        cloud::Set(std::string("package_size=1000&disposition=") + name);
        auto downloader = Make();
        ASSERT_EQ(Download(*downloader), IDownloader::kReady) << name;
        EXPECT_EQ(downloader->GetFilePath(), PackageFolder() + L"evil.exe") << name;
    }
    // Nothing was written one level up from the package folder.
    EXPECT_FALSE(FileExists(scratch_.Path(L"evil.exe")));
}

TEST_F(DownloaderTest, PendingPackageInformationSendsTheQueryToTheCdnFallback) {
    // Information that stays pending makes the downloader probe kSupportHost and, after 1500 ms,
    // query the CDN fallback path.
    pkg_.status = IPkgInfo::kRunning;
    env_.probeHosts = {kSupportHost};
    env_.probePort = 18080;
    env_.pkgInfoWaitMs = 1500;
    auto downloader = Make();
    ASSERT_EQ(Download(*downloader), IDownloader::kReady);
    const auto heads = cloud::Requests("cdn", "HEAD");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].path, "/application/soft_package/pc/81974195/software/install.exe");
    // Probed from the start of the wait until it ran out.
    const auto probes = cloud::Connections("support");
    ASSERT_FALSE(probes.empty());
    // Connection and request times are in seconds; the gap from the first probe to the HEAD must
    // be near the 1500 ms wait, between 1450 and 2100 ms.
    const double waitedMs = (heads[0].time - probes.front().time) * 1000;
    EXPECT_GE(waitedMs, 1450.0);
    EXPECT_LE(waitedMs, 2100.0);
}

TEST_F(DownloaderTest, EveryWayTheUrlQueryFailsIsReported) {
    struct Case {
        const char* scenario;
        bool pending;  // the package information never comes
        std::vector<std::string> statuses;
    } cases[] = {
        {"", true, {"网络失败", "参数错误"}},  // and no probe host answers
        {"refuse=10", false, {"重试次数过多", "获取头信息失败", "参数错误"}},
        {"head_status=404", false, {"获取头信息失败", "参数错误"}},
        {"no_length=1", false, {"获取包信息失败", "参数错误"}},  // the CDN fallback's HEAD as well
    };
    env_.probeHosts = {kSupportHost};
    // No probe can be answered here, so a pending case cannot learn its URL.
    env_.probePort = kNothingListens;
    for (const Case& c : cases) {
        cloud::Control("reset");
        // An empty scenario leaves the cloud at its defaults.
        if (*c.scenario) cloud::Set(c.scenario);
        pkg_.status = c.pending ? IPkgInfo::kRunning : IPkgInfo::kDone;
        cloud::Events events;
        env_.logger = &events;
        auto downloader = Make();
        EXPECT_EQ(Download(*downloader), IDownloader::kFailed) << c.scenario;
        EXPECT_EQ(events.ErrorStatuses(), c.statuses) << c.scenario;
        EXPECT_TRUE(cloud::Requests("cdn", "GET").empty()) << c.scenario;
    }
}

// Ten refused connections, then failure: the attempts are counted and their spacing measured.
TEST_F(DownloaderTest, FailedHeadsAreRetriedAfter100Ms) {
    cloud::Set("refuse=10");
    auto downloader = Make();
    EXPECT_EQ(Download(*downloader), IDownloader::kFailed);
    const auto attempts = cloud::Connections("cdn");
    ASSERT_EQ(attempts.size(), 10u);
    const std::vector<double> gaps = cloud::GapsMs(attempts);
    // No retry may come before about 100 ms, and the median gap stays below 250 ms.
    EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), 95.0);
    EXPECT_LE(cloud::Median(gaps), 250.0);
}

TEST_F(DownloaderTest, WithoutAUsableUrlTheCachedPackageServesUnlessTheInstalledProductIsNewer) {
    cloud::Set("package_file=" TARVEL_BINARY_DIR "/tests/core/version_3_6_13_246.exe");
    package_ = cloud::PackageBytes();
    AnnounceServedMd5();
    pkg_.versionCode = "9.9.9.9";  // newer than the cache: only the failure path reuses it
    ASSERT_EQ(Download(*Make()), IDownloader::kReady);

    struct Case {
        const wchar_t* installed;  // "" when the product is not installed
        int32_t state;
    } cases[] = {
        {L"", IDownloader::kReady},
        {L"3.6.13.246", IDownloader::kReady},
        {L"3.6.13.247", IDownloader::kFailed},
    };
    for (const Case& c : cases) {
        cloud::Control("reset");
        // A 404 for the HEAD leaves no usable URL, so only the cached package can serve.
        cloud::Set("head_status=404");
        // The product lives until the end of the iteration, as long as the downloader that points
        // at it through env_.
        InstalledProduct product(c.installed);
        env_.appInfo = &product;
        cloud::Events events;
        env_.logger = &events;
        auto downloader = Make();
        const std::string installed = WideToUtf8(c.installed);
        // Once seen failing where the cached package should serve: the
        // events say which step gave up.
        EXPECT_EQ(Download(*downloader), c.state) << installed << "; events: " << EventNames(events);
        if (c.state != IDownloader::kReady) continue;
        EXPECT_EQ(downloader->GetFilePath(), PackageFile()) << installed;
        for (const auto& event : events.All()) {
            if (event.name == "pSoftDownloadResult") {
                EXPECT_EQ(event.texts.at("soft_download_status"), "存在本地文件") << installed;
            }
        }
    }
}

TEST_F(DownloaderTest, AWorkerThatCannotBeBuiltFailsTheStartAndALaterStartResumes) {
    package_ = cloud::PackageBytes();
    // The first Start fails on the digest check, leaving a downloader that a later Start can try
    // again.
    pkg_.md5 = Md5OfBytes("not the package", 15);
    auto downloader = Make();
    ASSERT_EQ(Download(*downloader), IDownloader::kFailed);

    // The process has turned to the public resolver, which knows no CDN address.
    GetNetworkRecord().SetDns(DnsConfig{1, endpoints::kDnsServer});
    EXPECT_FALSE(downloader->Start());
    EXPECT_EQ(events_.ErrorStatuses(), std::vector<std::string>{"创建线程出错"});
    EXPECT_EQ(downloader->Poll(), IDownloader::kFailed);

    // An empty DnsConfig goes back to the default, and the same downloader then completes with the
    // right digest.
    GetNetworkRecord().SetDns(DnsConfig{});
    AnnounceServedMd5();
    ASSERT_EQ(Download(*downloader), IDownloader::kReady);
    EXPECT_TRUE(ReadWholeFile(downloader->GetFilePath()) == package_);
}

TEST_F(DownloaderTest, ReleasingEndsEveryThreadWithinASecond) {
    // Set before each case's busy check runs, so that check can ask the running downloader for its
    // progress.
    IDownloader* running = nullptr;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // Each case arranges a situation in which the threads block, waits for the sign that they
        // are in it, then requires Release within one second.
        std::function<bool()> busy;  // the downloader's threads are waiting
    } cases[] = {
        {"a probe whose connection is never accepted",
         [&] {
             pkg_.status = IPkgInfo::kRunning;
             env_.probeHosts = {"127.0.4.2"};
             env_.probePort = 18484;  // a peer whose accept queue is full
         },
         [&] { return pkg_.threadReads > 0; }},
        {"a HEAD the server never answers",
         [&] {
             cloud::Set("gateway_name=silent");
             pkg_.urls = {kGatewayPackageUrl};
         },
         [] { return !cloud::Requests("gateway_name", "HEAD").empty(); }},
        {"a CDN that stalls in both segments", [&] { cloud::Set("stall_after=100000&stall_seconds=30&stall_count=2"); },
         [] { return cloud::Requests("cdn", "GET").size() == 2; }},
        {"one segment stalls while the other's worker, done, hashes",
         [&] { cloud::Set("stall_after=100000&stall_seconds=30&stall_count=1"); },
         [&] { return running->GetProgress() >= 50; }},
    };
    for (const Case& c : cases) {
        cloud::Control("reset");
        // The stub's fields are restored because an earlier case's arrange step changed them.
        pkg_.status = IPkgInfo::kDone;
        pkg_.urls = {kPackageUrl};
        pkg_.threadReads = 0;
        c.arrange();
        auto downloader = Make();
        running = downloader.get();
        ASSERT_TRUE(downloader->Start()) << c.what;
        // Fails the case if the downloader never reaches the blocked state within 20 s, so the
        // timing is never taken too early.
        ASSERT_TRUE(WaitUntil(c.busy, 20000)) << c.what;
        EXPECT_LT(ReleaseTimed(downloader), 1000) << c.what;
    }
}

TEST_F(DownloaderTest, AnAnswerThatArrivesWhileTheDownloaderGoesIsIgnored) {
    // The first URL answers; the HEAD of the second is never answered, so the
    // release stops the query with a usable answer in hand.
    cloud::Set("gateway_name=silent");
    // The first URL answers normally; the second goes to the silent gateway, whose HEAD is never
    // answered.
    pkg_.urls = {kPackageUrl, kGatewayPackageUrl};
    auto downloader = Make();
    ASSERT_TRUE(downloader->Start());
    ASSERT_TRUE(WaitUntil([] { return !cloud::Requests("gateway_name", "HEAD").empty(); }, 20000));
    EXPECT_LT(ReleaseTimed(downloader), 1000);

    // After the release there is no package file, no GET and only the start event: the answer
    // already in hand is discarded.
    EXPECT_FALSE(FileExists(PackageFile()));
    EXPECT_TRUE(cloud::Requests("cdn", "GET").empty());
    const auto events = events_.All();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "vSoftDownloadStart");
}

TEST_F(DownloaderTest, RefusedFirstConnectionsAreRetried) {
    // Three refused connections, fewer than the ten that fail the query, so the download still
    // succeeds.
    cloud::Set("refuse=3");
    package_ = cloud::PackageBytes();
    AnnounceServedMd5();
    auto downloader = Make();
    ASSERT_EQ(Download(*downloader), IDownloader::kReady);
    EXPECT_TRUE(ReadWholeFile(downloader->GetFilePath()) == package_);
}

// The installer closed mid-download: the next run asks the CDN only for what
// is not on disk yet, and gets the exact package. Without an announced MD5
// nothing could judge a resumed file, so nothing is saved.
TEST_F(DownloaderTest, AReleasedDownloadGoesOnWhereItsWorkersStopped) {
    for (const bool announce : {true, false}) {
        cloud::Control("reset");
        // About three seconds per half at this pace.
        cloud::Set("package_size=12582917&rate=2097152");
        package_ = cloud::PackageBytes();
        pkg_.md5.clear();
        if (announce) AnnounceServedMd5();
        {
            auto first = Make();
            ASSERT_TRUE(first->Start());
            ASSERT_TRUE(
                WaitUntil([&] { return first->Poll() == IDownloader::kRunning && first->GetProgress() >= 30; }, 20000));
        }
        // A missing state file reads as an empty string, which gives no ResumeState.
        const std::optional<ResumeState> saved = ParseResumeState(ReadSmallFile(StateFile(), 16384).value_or(""));
        ASSERT_EQ(saved.has_value(), announce);
        const int64_t size = static_cast<int64_t>(package_.size());
        // Without saved state the next run starts both halves from 0 and 6291458; with it, from
        // each segment's saved next offset.
        std::vector<int64_t> expected{0, size / 2};
        if (announce) {
            EXPECT_EQ(saved->md5, pkg_.md5);
            EXPECT_EQ(saved->size, size);
            EXPECT_EQ(saved->url, kPackageUrl);
            ASSERT_EQ(saved->segments.size(), 2u);
            // At least 30% of the size was recorded, 3774875 of 12582917 bytes, as the wait
            // required.
            EXPECT_GE(saved->WrittenBytes(), size * 3 / 10);
            expected = {saved->segments[0].next, saved->segments[1].next};
        }

        cloud::Set("rate=0");
        const size_t before = cloud::Requests("cdn", "GET").size();
        // Counts taken before the second run, so only its own GETs and events are checked.
        const size_t eventsBefore = events_.All().size();
        auto second = Make();
        ASSERT_EQ(Download(*second), IDownloader::kReady) << announce;
        EXPECT_TRUE(ReadWholeFile(second->GetFilePath()) == package_) << announce;
        EXPECT_EQ(GetStarts(before), expected) << announce;
        EXPECT_FALSE(FileExists(StateFile())) << "a verified package needs no state";
        const auto events = events_.All();
        // The second run logs exactly two events: the start and a result with the status the test
        // expects.
        ASSERT_EQ(events.size(), eventsBefore + 2) << announce;
        EXPECT_EQ(events[eventsBefore].name, "vSoftDownloadStart");
        EXPECT_EQ(events[eventsBefore + 1].texts.at("soft_download_status"), "下载成功");
    }
}

// A state file only ever moves where the workers start, and only for the
// package the gateway names, in a file of its size; the MD5 still judges
// what a resumed download gives.
TEST_F(DownloaderTest, AStateFileResumesOnlyThePackageItNamesAndTheMd5StillJudges) {
    // Bytes recorded as already written at the start of each segment.
    constexpr int64_t kWritten = 100000;
    const struct {
        // Each case alters the saved state or the file on disk; resumes says whether the workers
        // should start at the saved offsets, rightBytes whether those first bytes are the
        // package's.
        const char* what;
        std::function<std::string(const std::string& state)> stateText;
        int64_t fileSizeChange;
        bool rightBytes;
        bool resumes;
    } cases[] = {
        {"the package it names", [](const std::string& state) { return state; }, 0, true, true},
        {"another md5",
         [](const std::string& state) {
             std::string other = state;
             // Overwrites the 32 characters after "md5 " with 'e's, keeping the format but naming
             // another digest.
             other.replace(other.find("md5 ") + 4, 32, std::string(32, 'e'));
             return other;
         },
         0, true, false},
        {"another size",
         [](const std::string& state) {
             auto other = ParseResumeState(state).value();
             other.size += 2;
             // Both the total size and the second segment's last byte grow by 2, so the state
             // stays consistent but names another size.
             other.segments[1].last += 2;
             return SerializeResumeState(other);
         },
         0, true, false},
        {"cut short", [](const std::string& state) { return state.substr(0, state.size() - 2); }, 0, true, false},
        {"garbage", [](const std::string&) { return std::string("\x00\xff garbage \n\n", 13); }, 0, true, false},
        {"a package file of another size", [](const std::string& state) { return state; }, -1, true, false},
        {"bytes on disk that are not the package's", [](const std::string& state) { return state; }, 0, false, true},
    };
    package_ = cloud::PackageBytes();
    AnnounceServedMd5();
    const int64_t size = static_cast<int64_t>(package_.size());
    ResumeState state;
    state.md5 = pkg_.md5;
    state.size = size;
    state.url = kPackageUrl;
    // Each segment is {first, next, last}: {0, 100000, size/2 - 1} and {size/2, size/2 + 100000,
    // size - 1}.
    state.segments = {{0, kWritten, size / 2 - 1}, {size / 2, size / 2 + kWritten, size - 1}};
    for (const auto& c : cases) {
        cloud::Control("reset");
        auto downloader = Make();
        // A zero-filled file of the package size, one byte short in the "another size" file case.
        std::string onDisk(static_cast<size_t>(size + c.fileSizeChange), '\0');
        for (const int64_t first : {int64_t{0}, size / 2})
            if (c.rightBytes) onDisk.replace(static_cast<size_t>(first), kWritten, package_, first, kWritten);
        {
            CFileStream file(CorvanFileCreate(PackageFile()));
            ASSERT_EQ(file.Write(onDisk.data(), static_cast<uint32_t>(onDisk.size())),
                      static_cast<int32_t>(onDisk.size()));
        }
        // The state written is the valid one, altered as each case requires.
        ASSERT_TRUE(ReplaceFileWhole(StateFile(), c.stateText(SerializeResumeState(state)))) << c.what;

        const int32_t result = Download(*downloader);
        const std::vector<int64_t> fromStart{0, size / 2};
        const std::vector<int64_t> fromSaved{kWritten, size / 2 + kWritten};
        EXPECT_EQ(GetStarts(), c.resumes ? fromSaved : fromStart) << c.what;
        // A used or rejected state file is always gone once the download settles.
        EXPECT_FALSE(FileExists(StateFile())) << c.what;
        // Resuming over wrong bytes must fail the MD5 check; the same downloader's next Start then
        // fetches both halves from the beginning.
        if (c.resumes && !c.rightBytes) {
            ASSERT_EQ(result, IDownloader::kFailed) << c.what;
            cloud::Control("reset");
            ASSERT_EQ(Download(*downloader), IDownloader::kReady) << c.what;
            EXPECT_EQ(GetStarts(), fromStart) << c.what << ": the retry fetches everything";
        }
        // A settled ready downloader keeps reporting kReady when polled again.
        ASSERT_EQ(downloader->Poll(), IDownloader::kReady) << c.what;
        EXPECT_TRUE(ReadWholeFile(PackageFile()) == package_) << c.what;
    }
}
