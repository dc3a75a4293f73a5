/*
 * Runs CDownloadThread against the local cloud fixture. cloud::Set shapes how the server answers,
 * and cloud::Requests lists the GETs it received, with their ranges and times. Each worker fetches
 * the inclusive byte range next..last. It hands each piece to MemorySink through WriteSegmentData,
 * and it reports failures to the events object. The tests then compare the requests, the sink's
 * writes and the worker's final state.
 */
#include "download/DownloadThread.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sys/CorvanError.h"
#include "tests/support/LocalCloud.h"

using cloud::CloudTest;

namespace {

constexpr char kPackageUrl[] = "http://127.0.0.3:18080/pkg/tarvel_setup.exe";

// Keeps every write as the worker hands it over.
class MemorySink final : public ISegmentSink {
public:
    // Keyed by offset, so a second write at the same offset replaces the first. The return value
    // is how a test makes every write fail.
    bool WriteSegmentData(const char* bytes, uint32_t count, int32_t, int64_t offset) override {
        // WriteSegmentData is called from the worker's thread while the test thread may read the
        // map.
        CXMutexLock hold(lock_);
        writes[offset] = std::string(bytes, count);
        return !failWrites;
    }
    // Concatenates the writes in offset order; it rebuilds the segment only when the writes are
    // contiguous.
    std::string Joined() {
        CXMutexLock hold(lock_);
        std::string all;
        for (const auto& write : writes)
            all += write.second;
        return all;
    }
    std::map<int64_t, std::string> writes;
    bool failWrites = false;

private:
    CXMutex lock_;
};

class DownloadThreadTest : public CloudTest {
protected:
    int32_t RunWorker(const std::string& url, int32_t attempts, int64_t next, int64_t last) {
        // The 2000 is the receive time-out in milliseconds; the test waits up to 120 s for the
        // worker's thread to end before reading its state.
        CDownloadThread worker(url, 2000, attempts, next, last, sink_, 0, &events_);
        ::WaitForSingleObject(worker.GetThreadHandle(), 120000);
        return worker.GetState();
    }

    MemorySink sink_;
    cloud::Events events_;
};

}  // namespace

TEST_F(DownloadThreadTest, AFullBufferIsOneWriteAtTheSegmentStart) {
    cloud::Set("package_size=3000000");
    // 0..1048575 is 1048576 bytes, delivered in one write.
    EXPECT_EQ(RunWorker(kPackageUrl, 20, 0, 1048575), CDownloadThread::kComplete);
    ASSERT_EQ(sink_.writes.size(), 1u);
    EXPECT_EQ(sink_.writes.begin()->first, 0);
    EXPECT_EQ(sink_.writes.begin()->second, cloud::PackageBytes().substr(0, 1048576));
}

TEST_F(DownloadThreadTest, ACutConnectionResumesAtTheFirstMissingByte) {
    cloud::Set("cut_after=300000");
    EXPECT_EQ(RunWorker(kPackageUrl, 20, 1000, 2000000), CDownloadThread::kComplete);
    const auto gets = cloud::Requests("cdn", "GET");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].range, "bytes=1000-2000000");
    // The cut comes 300000 bytes into the range, so the next request starts at 1000 + 300000.
    EXPECT_EQ(gets[1].range, "bytes=301000-2000000");
    // After the pause between attempts.
    const double gapMs = cloud::GapsMs(gets).front();
    // About 500 ms of pause between attempts, with room for scheduling.
    EXPECT_GE(gapMs, 495.0);
    EXPECT_LE(gapMs, 900.0);
    EXPECT_EQ(sink_.writes.begin()->first, 1000);
    EXPECT_EQ(sink_.writes.begin()->second.size(), 300000u);
    EXPECT_EQ(sink_.Joined(), cloud::PackageBytes().substr(1000, 1999001));
}

TEST_F(DownloadThreadTest, AStallPastTheTimeOutIsResumed) {
    cloud::Set("stall_after=100000&stall_seconds=4");
    EXPECT_EQ(RunWorker(kPackageUrl, 20, 0, 500000), CDownloadThread::kComplete);
    const auto gets = cloud::Requests("cdn", "GET");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[1].range, "bytes=100000-500000");
    // The 2-second receive time-out, then the pause between attempts.
    const double gapMs = cloud::GapsMs(gets).front();
    // 2000 ms of receive time-out plus the pause of about 500 ms.
    EXPECT_GE(gapMs, 2495.0);
    EXPECT_LE(gapMs, 3200.0);
    EXPECT_EQ(sink_.Joined(), cloud::PackageBytes().substr(0, 500001));
}

TEST_F(DownloadThreadTest, AServerThatIgnoresRangesStillFillsTheSegment) {
    // Every GET gets the whole file; the first is cut inside the segment.
    cloud::Set("no_ranges=1&cut_after=1500000");
    // The whole file is sent from byte 0 and is cut at 1500000; bytes before 1000 are not written,
    // and the resume starts at the cut.
    EXPECT_EQ(RunWorker(kPackageUrl, 20, 1000, 2000000), CDownloadThread::kComplete);
    const auto gets = cloud::Requests("cdn", "GET");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[1].range, "bytes=1500000-2000000");
    EXPECT_EQ(sink_.writes.begin()->first, 1000);
    EXPECT_EQ(sink_.Joined(), cloud::PackageBytes().substr(1000, 1999001));
}

TEST_F(DownloadThreadTest, AHeaderThatCrawlsEndsTheAttemptAfterTenSeconds) {
    // Each byte well within the receive time-out, the header far beyond ten seconds.
    cloud::Set("dribble_count=1&dribble_seconds=0.25");
    EXPECT_EQ(RunWorker(kPackageUrl, 20, 0, 99999), CDownloadThread::kComplete);
    const auto gets = cloud::Requests("cdn", "GET");
    ASSERT_EQ(gets.size(), 2u);
    // No body byte arrived in the first attempt, so the same range is asked for again.
    EXPECT_EQ(gets[1].range, "bytes=0-99999");
    // The header's ten seconds, then the pause between attempts.
    const double gapMs = cloud::GapsMs(gets).front();
    // The ten-second header limit plus the pause between attempts.
    EXPECT_GE(gapMs, 10450.0);
    EXPECT_LE(gapMs, 11500.0);
    EXPECT_EQ(sink_.Joined(), cloud::PackageBytes().substr(0, 100000));
}

TEST_F(DownloadThreadTest, ARedirectRetargetsTheSameRange) {
    EXPECT_EQ(RunWorker("http://127.0.0.3:18080/redirect/2", 20, 10, 99), CDownloadThread::kComplete);
    const auto gets = cloud::Requests("cdn", "GET");
    // Two redirects and the final GET, each with the range 10..99 (90 bytes).
    ASSERT_EQ(gets.size(), 3u);
    for (const auto& get : gets)
        EXPECT_EQ(get.range, "bytes=10-99");
    EXPECT_EQ(gets[2].path, "/pkg/tarvel_setup.exe");
    EXPECT_EQ(gets[2].host, "127.0.0.3");
    EXPECT_EQ(sink_.Joined(), cloud::PackageBytes().substr(10, 90));
}

TEST_F(DownloadThreadTest, AnErrorStatusNeverBecomesPackageData) {
    cloud::Set("get_status=404");
    // With only 2 attempts, two 404 answers end the worker without writing anything.
    EXPECT_EQ(RunWorker(kPackageUrl, 2, 0, 99), CDownloadThread::kFailed);
    EXPECT_TRUE(sink_.writes.empty());
    // Exactly one error status is recorded.
    EXPECT_EQ(events_.ErrorStatuses(), std::vector<std::string>{"重试超过最大次数"});
}

TEST_F(DownloadThreadTest, ElevenRefusedConnectionsEndTheWorker) {
    // Nothing listens on this port of the CDN address.
    EXPECT_EQ(RunWorker("http://127.0.0.3:18099/pkg/a.exe", 20, 0, 99), CDownloadThread::kFailed);
    EXPECT_EQ(events_.ErrorStatuses(), std::vector<std::string>{"连接错误"});
}

TEST_F(DownloadThreadTest, AFailedWriteEndsTheWorker) {
    sink_.failWrites = true;
    EXPECT_EQ(RunWorker(kPackageUrl, 20, 0, 99), CDownloadThread::kFailed);
    EXPECT_EQ(events_.ErrorStatuses(), std::vector<std::string>{"写文件出错"});
}

TEST_F(DownloadThreadTest, AnUnusableUrlFailsTheConstructor) {
    // A URL without a path throws CorvanError from the constructor and still records an error
    // status.
    EXPECT_THROW(CDownloadThread("http://nopath", 2000, 20, 0, 9, sink_, 0, &events_), CorvanError);
    EXPECT_EQ(events_.ErrorStatuses(), std::vector<std::string>{"初始化失败"});
}
