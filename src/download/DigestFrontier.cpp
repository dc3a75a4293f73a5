/*
 * Moves the frontier only on the Commit of a claim from the current epoch; StartOver bumps the
 * epoch, so a claim that was out across it is discarded.
 */
#include "download/DigestFrontier.h"

#include <algorithm>

void DigestFrontier::StartOver() {
    hashed_ = 0;
    ++epoch_;
    finished_.clear();
    // A claim still out hashes into the context; its Commit starts it afresh.
    if (!claimed_) context_ = CMd5Context();
}

DigestFrontier::Claim DigestFrontier::OnWrite(int64_t offset, int64_t count, bool wantClaim) {
    // Example: with 100 bytes hashed, a write at offset 50 restarts from zero; with no claim out,
    // a write of 20 bytes at offset 100 gets the claim [100, 120).
    if (offset < hashed_ || (claimed_ && offset < claimEnd_)) StartOver();
    // Once Finish has run, no claims are given until StartOver.
    if (!wantClaim || claimed_ || offset != hashed_ || count <= 0 || !finished_.empty()) return {};
    claimed_ = true;
    claimEnd_ = offset + count;
    return {offset, claimEnd_, epoch_};
}

DigestFrontier::Claim DigestFrontier::ClaimWritten(const std::vector<WrittenRun>& written, int64_t maxBytes) {
    if (claimed_ || maxBytes <= 0 || !finished_.empty()) return {};
    // Runs that meet end to end are one: the first segment's last byte
    // leads straight into the second segment's first.
    int64_t end = hashed_;
    // The runs are scanned again while end grows, so their order does not matter: runs [40, 90)
    // and [0, 40) with nothing hashed reach 90, and maxBytes 64 then caps the claim at 64.
    for (bool grew = true; grew && end - hashed_ < maxBytes;) {
        grew = false;
        for (const WrittenRun& run : written) {
            if (run.first <= end && end < run.next) {
                end = run.next;
                grew = true;
            }
        }
    }
    end = std::min(end, hashed_ + maxBytes);
    if (end <= hashed_) return {};
    claimed_ = true;
    claimEnd_ = end;
    return {hashed_, end, epoch_};
}

void DigestFrontier::Hash(const Claim& claim, const char* bytes) {
    context_.Update(reinterpret_cast<const uint8_t*>(bytes), static_cast<size_t>(claim.size()));
}

void DigestFrontier::Commit(const Claim& claim) {
    claimed_ = false;
    if (claim.epoch == epoch_) {
        hashed_ = claim.end;
        return;
    }
    context_ = CMd5Context();
}

void DigestFrontier::Abandon(const Claim& claim) {
    claimed_ = false;
    if (claim.epoch != epoch_) context_ = CMd5Context();
}

std::string DigestFrontier::Finish() {
    if (finished_.empty()) finished_ = Md5DigestText(context_.Final());
    return finished_;
}
