// Time-outs, retry counts and buffer sizes of the download engine, in one
// place. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dl {

inline constexpr int32_t kSegmentCount = 2;
inline constexpr int32_t kWorkerTimeoutMs = 2000;
inline constexpr int32_t kWorkerAttempts = 20;
// More consecutive connection failures than this end a worker at once.
inline constexpr int32_t kWorkerMaxConnectFailures = 10;
inline constexpr uint32_t kWorkerStartDelayMs = 10;
inline constexpr uint32_t kWorkerConnectRetryMs = 10;
inline constexpr uint32_t kWorkerAttemptPauseMs = 500;
inline constexpr size_t kWorkerBufferBytes = 1048576;
// Every recv costs round trips to wineserver: a piece as large as the buffer
// lets one call take whatever the socket holds. Pieces of 64 KiB spent about
// as much of the wineserver's time on a 256 MiB package as the engine's own.
inline constexpr size_t kWorkerRecvBytes = kWorkerBufferBytes;
// Bytes already on disk join the digest in pieces of this size: each piece is
// claimed and committed under the downloader's lock, read and hashed outside.
inline constexpr int64_t kDigestReadBytes = 1048576;
// A worker whose segment is complete looks this often for bytes to hash
// while the other still downloads.
inline constexpr uint32_t kDigestIdlePauseMs = 1;
// How far a worker downloads ahead of the digest is judged from the rates
// measured over at least this many bytes each; a frontier that stood still
// for longer than a worker waits for a byte (a worker retrying) holds up
// nobody.
inline constexpr int64_t kDigestPaceSampleBytes = int64_t{4} << 20;
inline constexpr uint32_t kDigestPaceStallMs = 3000;
static_assert(kDigestPaceStallMs > static_cast<uint32_t>(kWorkerTimeoutMs));
// The link is taken for this much faster than measured: when a waiting
// worker returns, what its connection's buffers hold arrives at once, and the
// digest then shares the cores with the receiving. On a 100 MiB/s link the
// digest was final up to 190 ms after the last byte at 1 and up to 100 ms at
// 1.5; at 2, mostly within 25 ms. Where each connection has a rate of its
// own, the verified file came no later than without waiting.
inline constexpr double kDigestPaceMargin = 2;
// On a link that outruns the digest, the segment being received keeps within
// this many bytes of the frontier. On loopback, with two cores, the verified
// file came after 627 ms at 4 MiB, 641 at 8 and 16, 660 with no bound (medians
// of four interleaved runs): the bytes wait less and in cache, and the cores
// go to the digest.
inline constexpr int64_t kDigestLeadBytes = int64_t{4} << 20;

inline constexpr size_t kRequestPieceBytes = 1024;

// A download cut short goes on at the next start from the progress saved
// beside the package: after this many new bytes, at most once per interval,
// and whenever an attempt fails or the run ends.
inline constexpr int64_t kResumeSaveBytes = int64_t{4} << 20;
inline constexpr uint64_t kResumeSaveIntervalMs = 1000;
// A saved state holds a URL and a few offsets; a larger file is none.
inline constexpr size_t kResumeStateMaxBytes = 16384;
inline constexpr wchar_t kResumeStateName[] = L"download.state";

inline constexpr int32_t kHeadTimeoutMs = 3000;
inline constexpr int32_t kHeadAttempts = 10;
inline constexpr uint32_t kHeadRetryPauseMs = 100;
// A longer chain of redirects is taken for a loop and fails that URL.
inline constexpr int32_t kMaxRedirects = 10;
// How long the URL query waits for the package information before it turns
// to the CDN fallback.
inline constexpr uint32_t kPkgInfoWaitMs = 10000;
inline constexpr uint32_t kUrlThreadStartPollMs = 5;
// Between connectivity probes while the package information is pending, so
// that waiting for it does not keep a core busy with connects.
inline constexpr uint32_t kProbePauseMs = 50;

// The package file is created at the size a server names; a size beyond
// this is no package of ours and is not used.
inline constexpr int64_t kMaxPackageBytes = int64_t{8} << 30;

// Around the application id: the CDN's fixed place of the full installer.
inline constexpr char kCdnFallbackPathHead[] = "/application/soft_package/pc/";
inline constexpr char kCdnFallbackPathTail[] = "/software/install.exe";

}  // namespace dl
