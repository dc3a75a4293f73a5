/*
 * Checks that DigestFrontier ends with the MD5 of the file's final bytes, whatever the order in
 * which two segments are written, rewritten or reset. Package plays the downloader. A write first
 * tells the frontier through OnWrite, which may hand back a claim. A claim is settled by Hash and
 * then Commit. Any bytes the frontier has reached are claimed in pieces through ClaimWritten until
 * none are left. Each Package keeps the file, the per-segment WrittenRun and a version that
 * changes the bytes a later rewrite produces.
 */
#include "download/DigestFrontier.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sys/Md5.h"

namespace {

using Claim = DigestFrontier::Claim;

// A package file of two segments, written the way the downloader writes it:
// a claim on a write is hashed from the writer's buffer, then the writer
// hashes whatever written bytes the frontier has reached, in small pieces.
class Package {
public:
    // For a size of 101, half is 50: segment 0 covers 0..49 and segment 1 covers 50..100, so
    // lasts_ is {49, 100}.
    explicit Package(int64_t size) : file_(static_cast<size_t>(size), '\0') {
        const int64_t half = size / 2;
        runs_ = {{0, 0}, {half, half}};
        lasts_ = {half - 1, size - 1};
    }

    // Count bytes of segment at its next offset; a later version of the same
    // bytes differs from an earlier one, as a changed package would.
    void Write(size_t segment, int64_t count) { WriteAt(segment, runs_[segment].next, count); }

    // The claim is settled from the file as it stands now, and then the frontier is carried over
    // whatever became contiguous.
    void WriteAt(size_t segment, int64_t offset, int64_t count) {
        const Claim claim = Land(segment, offset, count);
        if (claim) Settle(claim);
        CatchUp();
    }

    // The claim on a write stays out while during runs.
    void WriteHeld(size_t segment, int64_t count, const std::function<void()>& during) {
        // The bytes are captured before during() runs, like a writer's buffer, so the claim hashes
        // them even if during() rewrites that range in the file.
        const std::string bytes = Bytes(runs_[segment].next, count);
        const Claim claim = Land(segment, runs_[segment].next, count);
        ASSERT_TRUE(claim);
        during();
        digest_.Hash(claim, bytes.data());
        digest_.Commit(claim);
        CatchUp();
    }

    // The version bump makes the rewritten bytes differ from the first pass, so a digest that kept
    // any old bytes would not match Expected.
    void Reset() {
        file_.assign(file_.size(), '\0');
        for (WrittenRun& run : runs_)
            run.next = run.first;
        ++version_;
        digest_.StartOver();
    }

    // On a fresh Package of 101, segment 1 gets 100 + 1 - 50 = 51 bytes.
    void Complete() {
        for (size_t i = 0; i < runs_.size(); ++i)
            Write(i, lasts_[i] + 1 - runs_[i].next);
    }

    // Every byte must have been hashed by the time the digest is taken.
    std::string Finish() {
        CatchUp();
        EXPECT_EQ(digest_.Hashed(), static_cast<int64_t>(file_.size()));
        return digest_.Finish();
    }

    std::string Expected() const { return Md5OfBytes(file_.data(), static_cast<std::ptrdiff_t>(file_.size())); }
    DigestFrontier& Digest() { return digest_; }
    const std::vector<WrittenRun>& Runs() const { return runs_; }
    std::string Read(const Claim& claim) const {
        return file_.substr(static_cast<size_t>(claim.begin), static_cast<size_t>(claim.size()));
    }
    void NewVersion() { ++version_; }

    // The frontier hears of the write before the bytes land. next only grows, so a rewrite below
    // it leaves the run's length alone. wantClaim false models a writer that leaves its bytes to
    // others.
    Claim Land(size_t segment, int64_t offset, int64_t count, bool wantClaim = true) {
        const std::string bytes = Bytes(offset, count);
        const Claim claim = digest_.OnWrite(offset, count, wantClaim);
        file_.replace(static_cast<size_t>(offset), bytes.size(), bytes);
        runs_[segment].next = std::max(runs_[segment].next, offset + count);
        return claim;
    }

    void Settle(const Claim& claim) {
        const std::string bytes = Read(claim);
        digest_.Hash(claim, bytes.data());
        digest_.Commit(claim);
    }

    // Seven bytes per claim forces many small claims; the loop ends when ClaimWritten returns an
    // empty claim.
    void CatchUp() {
        while (const Claim claim = digest_.ClaimWritten(runs_, 7))
            Settle(claim);
    }

private:
    // Each byte depends on its offset and on version_, so the same range written under two
    // versions differs.
    std::string Bytes(int64_t offset, int64_t count) const {
        std::string bytes;
        for (int64_t i = offset; i < offset + count; ++i)
            bytes += static_cast<char>((i * 131 + version_ * 17) % 251);
        return bytes;
    }

    std::string file_;
    std::vector<WrittenRun> runs_;
    std::vector<int64_t> lasts_;
    int version_ = 1;
    DigestFrontier digest_;
};

}  // namespace

TEST(DigestFrontier, TheDigestIsTheFilesWhateverTheOrderOfWrites) {
    constexpr int64_t kSize = 101;  // an odd size: the second segment takes the remainder
    const struct {
        const char* name;
        std::function<void(Package&)> writes;
    } cases[] = {
        {"in order", [](Package& p) { p.Complete(); }},
        {"second segment first",
         [](Package& p) {
             // Segment 1 is filled completely (50..100) before any byte at the frontier's start
             // exists.
             p.Write(1, 51);
             p.Write(0, 50);
         }},
        {"interleaved",
         [](Package& p) {
             for (int i = 0; i < 10; ++i) {
                 p.Write(1, 5);
                 p.Write(0, 5);
             }
             p.Complete();
         }},
        {"reset mid-way",
         [](Package& p) {
             p.Write(0, 30);
             p.Write(1, 20);
             p.Reset();
             p.Complete();
         }},
        {"a retry after the whole file",
         [](Package& p) {
             p.Complete();
             EXPECT_EQ(p.Finish(), p.Expected());
             p.Reset();
             p.Complete();
         }},
        {"a server that ignores ranges rewrites from the start",
         [](Package& p) {
             p.Write(0, 40);
             p.NewVersion();
             // The rewrite starts again at 0 with new bytes and runs 5 bytes past what segment 0
             // already held.
             p.WriteAt(0, 0, 45);
             p.Complete();
         }},
        {"a worker restarts below the frontier after the catch-up",
         [](Package& p) {
             p.Write(1, 20);
             p.Write(0, 50);
             p.NewVersion();
             // The catch-up has hashed through 69; this rewrite of 50..79 lands partly below that
             // point with new bytes.
             p.WriteAt(1, 50, 30);
             p.Complete();
         }},
        {"a write into bytes being hashed",
         [](Package& p) {
             p.Write(0, 10);
             // Held claim on 10..19; during it, 12..14 are rewritten with new bytes, and a
             // byte-range of segment 1 is rewritten as well.
             p.WriteHeld(0, 10, [&p] {
                 p.NewVersion();
                 p.WriteAt(1, 50, 5);
                 p.WriteAt(0, 12, 3);
             });
             p.Complete();
         }},
    };
    for (const auto& c : cases) {
        Package package(kSize);
        c.writes(package);
        EXPECT_EQ(package.Finish(), package.Expected()) << c.name;
    }
}

TEST(DigestFrontier, BytesBeyondTheWrittenRunAreNeverClaimed) {
    Package package(100);
    package.Write(1, 30);
    DigestFrontier& digest = package.Digest();
    // Segment 1 holds 50..79, but offset 0 is unwritten, so nothing is claimable.
    EXPECT_FALSE(digest.ClaimWritten(package.Runs(), 1000)) << "nothing written at offset 0";
    package.Write(0, 49);
    // The catch-up hashed 0..48 in seven claims of 7 bytes.
    EXPECT_EQ(digest.Hashed(), 49);
    const Claim last = package.Land(0, 49, 1);
    ASSERT_TRUE(last);
    // While the claim on byte 49 is out, ClaimWritten hands out nothing.
    EXPECT_FALSE(digest.ClaimWritten(package.Runs(), 1000)) << "one claim at a time";
    package.Settle(last);
    const Claim run = digest.ClaimWritten(package.Runs(), 1000);
    EXPECT_EQ(run.begin, 50);
    // end is exclusive: the 30 written bytes 50..79 give end 80.
    EXPECT_EQ(run.end, 80) << "the second segment's written bytes and no more";
    digest.Abandon(run);
    // Abandoning the run claim leaves the count at the 50 bytes committed.
    EXPECT_EQ(digest.Hashed(), 50);
}

// Claims held across other writers' steps, as two workers' threads would
// interleave them; every step that runs under the lock is one step here.
TEST(DigestFrontier, RandomInterleavingsOfTwoWorkersGiveTheFilesDigest) {
    // 300 seeds, each with a size from 2 to 301 bytes.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        const int64_t size = 2 + random() % 300;
        Package package(size);
        DigestFrontier& digest = package.Digest();
        struct Worker {
            Claim claim;
            std::string bytes;  // what the claim hashes: the buffer or the bytes read back
            bool read = false;
        } workers[2];
        const int64_t lasts[2] = {size / 2 - 1, size - 1};
        auto done = [&] {
            for (size_t i = 0; i < 2; ++i)
                if (workers[i].claim || package.Runs()[i].next <= lasts[i]) return false;
            return true;
        };
        // The step cap ends a seed that stops making progress; the ASSERT below then reports it.
        for (int steps = 0; !done() && steps < 100000; ++steps) {
            const size_t i = random() % 2;
            Worker& w = workers[i];
            const WrittenRun run = package.Runs()[i];
            // A claim takes two steps, read then hash, so another worker's rewrite can fall
            // between them.
            if (w.claim && !w.read) {
                w.bytes = package.Read(w.claim);  // read back now; a rewrite may follow before the hash
                w.read = true;
            } else if (w.claim) {
                digest.Hash(w.claim, w.bytes.data());
                digest.Commit(w.claim);
                w.claim = {};
            } else if (random() % 3 == 0) {
                // The caller reads a claim into a buffer of this size.
                const int64_t maxBytes = 1 + random() % 40;
                w.claim = digest.ClaimWritten(package.Runs(), maxBytes);
                ASSERT_LE(w.claim.size(), maxBytes) << "seed " << seed;
                w.read = false;
            } else if (random() % 25 == 0 && run.next > run.first) {
                package.NewVersion();
                // The offset is drawn from [first, next), the part of the segment already written.
                const int64_t offset = run.first + random() % (run.next - run.first);
                // The count is kept within the segment, at most up to its last byte.
                const int64_t count = 1 + random() % (lasts[i] + 1 - offset);
                w.claim = package.Land(i, offset, count);
                w.bytes = package.Read(w.claim);
                w.read = true;
            } else if (run.next <= lasts[i]) {
                const int64_t count = 1 + random() % (lasts[i] + 1 - run.next);
                // A writer leaves its bytes to the others while one of them
                // hashes for it.
                w.claim = package.Land(i, run.next, count, random() % 2 == 0);
                w.bytes = package.Read(w.claim);  // the writer's own buffer
                w.read = true;
            }
        }
        ASSERT_TRUE(done()) << "seed " << seed;
        ASSERT_EQ(package.Finish(), package.Expected()) << "seed " << seed;
    }
}
