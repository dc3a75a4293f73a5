// The package's MD5 taken while it downloads: the digest covers the file's
// bytes from offset 0 up to a frontier, and grows as the bytes at the
// frontier become final, either straight from a worker's buffer as it is
// written there or, when the frontier reaches bytes already on disk (the
// second segment's, once the first is complete), from the file read back.
// A write below the frontier, or into bytes being hashed, voids the digest,
// which starts over from offset 0. Platform-free.
//
// Threading: every call except Hash runs under the owner's lock. Hashing
// happens outside it, by the one holder of a claim: a claim names the bytes
// next at the frontier, at most one is out at a time, and Commit (or Abandon)
// hands it back. A claim voided while out still hashes into the running
// context; its Commit then starts the context afresh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/Md5.h"

// Bytes [first, next) of one segment are on disk.
struct WrittenRun {
    int64_t first = 0;
    int64_t next = 0;
};

class DigestFrontier {
public:
    struct Claim {
        int64_t begin = 0;
        int64_t end = 0;
        uint64_t epoch = 0;
        explicit operator bool() const { return end > begin; }
        int64_t size() const { return end - begin; }
    };

    // Everything hashed so far is void: the file was created anew.
    void StartOver();
    // Count bytes are about to be written at offset. A claim on exactly those
    // bytes when the writer wants one, they extend the frontier and no other
    // claim is out.
    Claim OnWrite(int64_t offset, int64_t count, bool wantClaim);
    // The written bytes next at the frontier, at most maxBytes of them; none
    // while another claim is out.
    Claim ClaimWritten(const std::vector<WrittenRun>& written, int64_t maxBytes);
    // Outside the lock, by the claim's holder; bytes holds claim.size() bytes.
    void Hash(const Claim& claim, const char* bytes);
    void Commit(const Claim& claim);
    // Hash was not called for the claim.
    void Abandon(const Claim& claim);

    int64_t Hashed() const { return hashed_; }
    // Closes the digest of the first Hashed() bytes; the same text until the
    // next StartOver. Only while no claim is out.
    std::string Finish();

private:
    CMd5Context context_;
    std::string finished_;
    int64_t hashed_ = 0;
    uint64_t epoch_ = 0;
    bool claimed_ = false;
    int64_t claimEnd_ = 0;
};
