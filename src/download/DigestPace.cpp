#include "download/DigestPace.h"

#include <algorithm>
#include <optional>

#include "download/DownloadConstants.h"

void DigestPace::Start(double now) {
    *this = DigestPace();
    lastHashed_ = now;
}

// The first bytes arrive after the connections are made, over a time not
// known here: the link's clock starts with them, and they do not count.
void DigestPace::OnDownloaded(int64_t bytes, double now) {
    if (!receiving_) {
        receiving_ = true;
        firstBytesAt_ = now;
        return;
    }
    downloaded_ += bytes;
}

void DigestPace::OnHashed(int64_t bytes, double seconds, double now) {
    hashed_ += bytes;
    hashSeconds_ += seconds;
    lastHashed_ = now;
}

int64_t DigestPace::Allowance(int64_t segmentBytes, double now) const {
    const std::optional<double> linkOverHash = LinkOverHash(now);
    if (!linkOverHash) return segmentBytes;
    const double share = std::max(0.0, 1.0 - dl::kDigestPaceMargin * *linkOverHash);
    return static_cast<int64_t>(share * static_cast<double>(segmentBytes));
}

bool DigestPace::OutrunsDigest(double now) const {
    const std::optional<double> linkOverHash = LinkOverHash(now);
    return linkOverHash && dl::kDigestPaceMargin * *linkOverHash >= 1;
}

// Nothing while either rate is unmeasured or the frontier stands still.
std::optional<double> DigestPace::LinkOverHash(double now) const {
    const double elapsed = now - firstBytesAt_;
    const bool measured = downloaded_ >= dl::kDigestPaceSampleBytes && hashed_ >= dl::kDigestPaceSampleBytes &&
                          elapsed > 0 && hashSeconds_ > 0;
    const bool frontierMoving = now - lastHashed_ < dl::kDigestPaceStallMs / 1000.0;
    if (!measured || !frontierMoving) return std::nullopt;
    return (static_cast<double>(downloaded_) / elapsed) / (static_cast<double>(hashed_) / hashSeconds_);
}
