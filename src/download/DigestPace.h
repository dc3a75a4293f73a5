// How far a worker may download ahead of the package's digest. MD5 is
// sequential: the bytes of a segment that the digest has not reached wait on
// disk, and whatever still waits when the last byte arrives is hashed after
// it, in the user's sight. With the link delivering r bytes a second and the
// digest taking h, a segment beyond the frontier may hold a share of 1 - r/h
// of its bytes (less a margin, dl::kDigestPaceMargin) when the frontier
// reaches it: the digest then takes in what waits while the rest of the
// segment arrives. Past that share its worker hashes instead of receiving,
// which on a link the connections share leaves the bandwidth to the segment
// the frontier is in, so that the bytes arrive about in file order.
//
// On a link at least half as fast as hashing the share is nothing: one
// connection at a time still outruns the digest, and the digest, not the
// link, sets when the file is verified. No allowance binds before both rates
// are measured, or once the frontier has stood still for longer than a worker
// waits for a byte: a worker that is retrying never holds up another.
// Platform-free; the owner serialises the calls, and times are seconds on any
// steady clock.
#pragma once

#include <cstdint>
#include <optional>

class DigestPace {
public:
    // A download of the file starts (again): the rates start over.
    void Start(double now);
    void OnDownloaded(int64_t bytes, double now);
    // The digest took bytes in seconds of hashing; it ended at now.
    void OnHashed(int64_t bytes, double seconds, double now);
    // The bytes a segment of segmentBytes may hold before the frontier
    // reaches it.
    int64_t Allowance(int64_t segmentBytes, double now) const;
    // The link brings bytes faster than the digest takes them, so that no
    // segment beyond the frontier may hold any.
    bool OutrunsDigest(double now) const;

private:
    std::optional<double> LinkOverHash(double now) const;

    bool receiving_ = false;
    double firstBytesAt_ = 0;
    double lastHashed_ = 0;
    int64_t downloaded_ = 0;
    int64_t hashed_ = 0;
    double hashSeconds_ = 0;
};
