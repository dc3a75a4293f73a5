#include "download/DigestPace.h"

#include <algorithm>

#include "download/DownloadConstants.h"

void DigestPace::Start(double now) {
    *this = DigestPace();
    start_ = now;
    lastHashed_ = now;
}

void DigestPace::OnDownloaded(int64_t bytes) { downloaded_ += bytes; }

void DigestPace::OnHashed(int64_t bytes, double seconds, double now) {
    hashed_ += bytes;
    hashSeconds_ += seconds;
    lastHashed_ = now;
}

int64_t DigestPace::Allowance(int64_t segmentBytes, double now) const {
    const double elapsed = now - start_;
    const bool measured = downloaded_ >= dl::kDigestPaceSampleBytes && hashed_ >= dl::kDigestPaceSampleBytes &&
                          elapsed > 0 && hashSeconds_ > 0;
    const bool frontierMoving = now - lastHashed_ < dl::kDigestPaceStallMs / 1000.0;
    if (!measured || !frontierMoving) return segmentBytes;
    const double linkRate = static_cast<double>(downloaded_) / elapsed;
    const double hashRate = static_cast<double>(hashed_) / hashSeconds_;
    const double share = std::clamp(1.0 - dl::kDigestPaceMargin * linkRate / hashRate, 0.0, 1.0);
    return static_cast<int64_t>(share * static_cast<double>(segmentBytes));
}
