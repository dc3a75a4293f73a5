#include "download/DigestPace.h"

#include <gtest/gtest.h>

#include "download/DownloadConstants.h"

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kSegment = 128 * kMiB;

struct Sample {
    const char* what;
    int64_t downloaded;
    double elapsed;  // seconds since the first bytes, when asked
    int64_t hashed;
    double hashSeconds;
    double sinceHashed;  // seconds since the digest last moved, when asked
    double share;        // of the segment
    bool outruns;        // the digest: no segment beyond the frontier may hold any
};

// The segment's share when the link delivers linkOverHash of what the digest takes.
constexpr double Share(double linkOverHash) { return 1 - dl::kDigestPaceMargin * linkOverHash; }

TEST(DigestPace, ASegmentMayRunAheadByWhatTheDigestCanCatchUpWith) {
    const Sample samples[] = {
        {"nothing measured yet", 0, 0.5, 0, 0, 0, 1, false},
        {"too few bytes downloaded to judge", 3 * kMiB, 1, 64 * kMiB, 0.1, 0, 1, false},
        {"too few bytes hashed to judge", 64 * kMiB, 1, 3 * kMiB, 0.01, 0, 1, false},
        {"a link a fifth as fast as hashing", 100 * kMiB, 1, 50 * kMiB, 0.1, 0, Share(0.2), false},
        {"a slow link", 10 * kMiB, 1, 10 * kMiB, 0.02, 0.5, Share(0.02), false},
        {"a link a third as fast as hashing", 165 * kMiB, 1, 50 * kMiB, 0.1, 0, Share(0.33), false},
        {"a link half as fast as hashing", 250 * kMiB, 1, 50 * kMiB, 0.1, 0, 0, true},
        {"a link as fast as hashing, the machine's own", 500 * kMiB, 1, 50 * kMiB, 0.1, 0, 0, true},
        {"a digest still for longer than a worker waits", 500 * kMiB, 1, 50 * kMiB, 0.1, 3.01, 1, false},
    };
    for (const Sample& s : samples) {
        // The connections took two seconds; the link's rate counts from the first bytes.
        DigestPace pace;
        pace.Start(1000);
        pace.OnDownloaded(kMiB, 1002);
        const double now = 1002 + s.elapsed;
        pace.OnDownloaded(s.downloaded, now);
        if (s.hashed > 0) pace.OnHashed(s.hashed, s.hashSeconds, now - s.sinceHashed);
        EXPECT_NEAR(static_cast<double>(pace.Allowance(kSegment, now)), s.share * static_cast<double>(kSegment),
                    static_cast<double>(kMiB) / 100)
            << s.what;
        EXPECT_EQ(pace.OutrunsDigest(now), s.outruns) << s.what;
    }
}

TEST(DigestPace, ADownloadStartedAgainMeasuresAfresh) {
    DigestPace pace;
    pace.Start(0);
    pace.OnDownloaded(kMiB, 0);
    pace.OnDownloaded(100 * kMiB, 1);
    pace.OnHashed(50 * kMiB, 0.1, 1);
    ASSERT_LT(pace.Allowance(kSegment, 1), kSegment);

    pace.Start(10);
    EXPECT_EQ(pace.Allowance(kSegment, 11), kSegment) << "no rate of the last run judges this one";
    pace.OnDownloaded(kMiB, 10);
    pace.OnDownloaded(10 * kMiB, 11);
    pace.OnHashed(10 * kMiB, 0.02, 11);
    EXPECT_GT(pace.Allowance(kSegment, 11), kSegment * 9 / 10);
}

}  // namespace
