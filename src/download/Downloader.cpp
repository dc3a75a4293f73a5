#include "download/Downloader.h"

#include <winsock2.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <utility>

#include "core/AppInfo.h"
#include "core/CacheConfig.h"
#include "core/WebScheme.h"
#include "download/DownloadConstants.h"
#include "download/DownloadEvents.h"
#include "download/DownloadPlan.h"
#include "download/UrlReply.h"
#include "report/EventCatalogue.h"
#include "server/PkgInfo.h"
#include "sys/CorvanError.h"
#include "sys/DownloadTime.h"
#include "sys/FileStream.h"
#include "sys/Md5.h"
#include "sys/SystemInfo.h"
#include "sys/TextEncoding.h"

namespace {

using namespace catalogue::value;

constexpr WORD kWinsockVersion = 0x0101;
constexpr DWORD kWorkerPollMs = 1;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

IDownloader* CreateDownloader(DownloadEnvironment env) {
    try {
        return new CDownloader(WithProcessDefaults(std::move(env)));
    } catch (...) {
        return nullptr;
    }
}

CDownloader::CDownloader(DownloadEnvironment env)
    : env_(std::move(env)),
      folder_(std::make_unique<CPackageFolder>(env_.packageFolderBase)),
      segmentCount_(dl::kSegmentCount),
      workerTimeoutMs_(dl::kWorkerTimeoutMs),
      workerAttempts_(dl::kWorkerAttempts),
      statePath_(folder_->Path() + dl::kResumeStateName) {
    WSADATA data{};
    winsockStarted_ = ::WSAStartup(kWinsockVersion, &data) == 0;
}

CDownloader::~CDownloader() {
    {
        // Waits for a hand-over in progress; any later one finds this state.
        CXMutexLock hold(handOverLock_);
        state_ = kDestroying;
    }
    urlThread_.reset();
    StopAllWorkers();
    SaveResumeState(true);
    file_.reset();
    if (winsockStarted_) ::WSACleanup();
}

bool CDownloader::Start() {
    const int32_t state = state_;
    if (state == kRunning || state == kReady) return true;
    ReportDownloadStart(env_.logger);
    if (!segments_.empty()) {
        const bool started = StartWorkers();
        if (started) state_ = kRunning;
        return started;
    }
    // With the answer already in, a cached package makes every request,
    // even the HEAD of the URL query, unnecessary.
    if (env_.pkgInfo && env_.pkgInfo->GetStatus() == IPkgInfo::kDone && ReuseIfVersionMatches()) return true;
    urlThread_.reset();
    // Running before the URL thread starts: a HEAD that fails at once can
    // reuse the cached package, and its kReady must not be overwritten.
    state_ = kRunning;
    try {
        urlThread_ = std::make_unique<QueryUrlInfoThread>(*this, env_);
    } catch (...) {
        state_ = state;
        return false;
    }
    return true;
}

int32_t CDownloader::GetProgress() { return ProgressPercent(downloaded_.load(), totalSize_); }

std::wstring CDownloader::GetFilePath() { return filePath_; }

// The address is offered to the user's browser: one that a server's reply or
// redirect made something other than a web address gives way to the CDN's.
void* CDownloader::GetPackageHandle() { return state_ == kReady ? held_.Get() : nullptr; }

std::string CDownloader::GetDownloadUrl() {
    if (urlThread_ && urlThread_->IsDone() && !urlThread_->Urls().empty() && IsWebAddress(urlThread_->Urls().front()))
        return urlThread_->Urls().front();
    return env_.cdnFallbackUrl;
}

void CDownloader::OnUrlInfo(const UrlInfo& info) {
    CXMutexLock hold(handOverLock_);
    // The URL thread hands over even when the destructor stopped it; the
    // package file and the workers are not made for a downloader that goes.
    if (state_ == kDestroying) return;
    try {
        if (info.size <= 0 || info.urls.empty()) {
            ReportDownloadError(env_.logger, kDownloadThreadError, kBadArguments);
            ReuseOnFailure();
            throw CorvanError("param error");
        }
        PrepareDownload(info);
    } catch (...) {
        // The state stays running; the next Poll finds no segments or a
        // missing worker and reports the failure.
    }
}

bool CDownloader::PrepareDownload(const UrlInfo& info) {
    if (ReuseIfVersionMatches()) return true;
    totalSize_ = info.size;
    if (filePath_.empty()) filePath_ = PackagePath(info.fileName);
    std::vector<Segment> segments;
    for (const SegmentRange& range : SplitSegments(totalSize_, segmentCount_)) {
        Segment segment;
        segment.url = info.urls.front();
        segment.first = range.next;
        segment.next = range.next;
        segment.last = range.last;
        segments.push_back(std::move(segment));
    }
    if (!ResumeSavedDownload(segments)) {
        RemoveResumeState();
        CreatePackageFile();
    }
    const char* announced = env_.pkgInfo ? env_.pkgInfo->GetMd5() : nullptr;
    {
        CXMutexLock hold(lock_);
        segments_ = std::move(segments);
        resumeMd5_ = announced != nullptr && StateNameIsFree() ? announced : "";
    }
    return StartWorkers();
}

// The saved state only ever moves the workers' starting offsets, and only
// for the package the gateway names now, in a file of its full size.
bool CDownloader::ResumeSavedDownload(std::vector<Segment>& segments) {
    const char* announced = env_.pkgInfo ? env_.pkgInfo->GetMd5() : nullptr;
    if (announced == nullptr || *announced == '\0' || !StateNameIsFree()) return false;
    const std::optional<std::string> text = ReadSmallFile(statePath_, dl::kResumeStateMaxBytes);
    if (!text) return false;
    const std::optional<ResumeState> saved = ParseResumeState(*text);
    if (!saved || saved->md5 != announced || !ResumesPlan(*saved, segments)) return false;
    FileHandle file(OpenUnsharedPackage(filePath_));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart != totalSize_) return false;
    // The download time is this run's: it is measured from the file's creation.
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ::SetFileTime(file.Get(), &now, nullptr, nullptr);
    for (size_t i = 0; i < segments.size(); ++i)
        segments[i].next = saved->segments[i].next;
    held_.Reset();
    CXMutexLock hold(lock_);
    file_ = std::make_unique<CFileStream>(file.Detach());
    downloaded_ = saved->WrittenBytes();
    unsavedBytes_ = 0;
    digest_.StartOver();
    return true;
}

bool CDownloader::ResumesPlan(const ResumeState& saved, const std::vector<Segment>& segments) const {
    if (saved.size != totalSize_ || saved.segments.size() != segments.size()) return false;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (saved.segments[i].first != segments[i].first || saved.segments[i].last != segments[i].last) return false;
    }
    return true;
}

// Whenever: at the end of a failed attempt or of the run; otherwise only
// after enough new bytes and time. The bytes the state claims reach the disk
// before the state does.
void CDownloader::SaveResumeState(bool whenever) {
    CXMutexLock saving(saveLock_);
    ResumeState state;
    HANDLE package = nullptr;
    {
        CXMutexLock hold(lock_);
        if (!file_ || resumeMd5_.empty() || segments_.empty() || unsavedBytes_ == 0) return;
        if (!whenever && !ResumeSaveDue()) return;
        // Every byte is in: the MD5 is judged next and the state then goes
        // whatever the verdict, so a flush of the whole package here would
        // only hold up the verified file. Cut short before the verdict, the
        // next start goes on from the state saved last.
        if (SegmentsComplete()) return;
        unsavedBytes_ = 0;
        lastSaveTick_ = ::GetTickCount64();
        state.md5 = resumeMd5_;
        state.size = totalSize_;
        state.url = segments_.front().url;
        for (const Segment& segment : segments_)
            state.segments.push_back({segment.first, std::min(segment.next, segment.last + 1), segment.last});
        package = file_->NativeHandle();
    }
    const std::string text = SerializeResumeState(state);
    if (text.empty() || !::FlushFileBuffers(package)) return;
    ReplaceFileWhole(statePath_, text);
}

// Enough new bytes and time since the last save (lock_ held).
bool CDownloader::ResumeSaveDue() const {
    return !resumeMd5_.empty() && unsavedBytes_ >= dl::kResumeSaveBytes &&
           ::GetTickCount64() - lastSaveTick_ >= dl::kResumeSaveIntervalMs;
}

void CDownloader::RemoveResumeState() {
    if (!StateNameIsFree()) return;
    ::DeleteFileW(statePath_.c_str());
}

// A server may name the package anything, the state's own name too.
bool CDownloader::StateNameIsFree() const {
    for (const std::wstring& name : {statePath_, statePath_ + L".new"}) {
        if (::CompareStringOrdinal(name.c_str(), -1, filePath_.c_str(), -1, TRUE) == CSTR_EQUAL) return false;
    }
    return true;
}

std::wstring CDownloader::PackagePath(const std::wstring& serverName) const {
    std::wstring name = SafePackageFileName(serverName);
    if (name.empty()) name = SafePackageFileName(OwnExecutableFileName());
    const std::wstring channelName =
        env_.appInfo ? ChannelPackageName(env_.appInfo->GetProductVersion(L"")) : std::wstring();
    // The channel's name goes to the package folder like any other, not to
    // the temporary cache folder: that folder is deleted at exit, so the
    // cache configuration would name a file that the next run never finds.
    if (!channelName.empty()) name = channelName;
    return folder_->Path() + name;
}

void CDownloader::CreatePackageFile() {
    held_.Reset();
    const HANDLE created = CreateUnsharedPackage(filePath_);
    if (created == nullptr) throw CorvanError("CorvanFileCreate failed");
    auto file = std::make_unique<CFileStream>(created);
    if (!file->SetSize(totalSize_)) throw CorvanError("set file size failed");
    CXMutexLock hold(lock_);
    file_ = std::move(file);
    downloaded_ = 0;
    unsavedBytes_ = 0;
    digest_.StartOver();
}

bool CDownloader::StartWorkers() {
    catchUpStopped_ = false;
    {
        CXMutexLock hold(lock_);
        pace_.Start(SteadySeconds());
    }
    for (size_t i = 0; i < segments_.size(); ++i) {
        Segment& segment = segments_[i];
        segment.worker.reset();
        int64_t next = 0;
        {
            CXMutexLock hold(lock_);
            if (segment.next > segment.last) continue;
            next = segment.next;
        }
        try {
            segment.worker =
                std::make_unique<CDownloadThread>(segment.url, workerTimeoutMs_, workerAttempts_, next, segment.last,
                                                  *this, static_cast<int32_t>(i), env_.logger);
        } catch (const std::bad_alloc&) {
            segment.worker.reset();
        } catch (...) {
            ReportDownloadError(env_.logger, kDownloadThreadError, kCreateThreadError);
            StopAllWorkers();
            return false;
        }
    }
    return true;
}

void CDownloader::StopAllWorkers() {
    catchUpStopped_ = true;
    for (Segment& segment : segments_)
        segment.worker.reset();
}

bool CDownloader::WriteSegmentData(const char* bytes, uint32_t count, int32_t index, int64_t offset) {
    DigestFrontier::Claim claim;
    bool segmentComplete = false;
    bool saveDue = false;
    bool ahead = false;
    {
        CXMutexLock hold(lock_);
        if (!file_ || index < 0 || static_cast<size_t>(index) >= segments_.size()) return false;
        claim = digest_.OnWrite(offset, count, idleHashers_ == 0);
        if (file_->Seek(offset, 0) < 0 || file_->Write(bytes, count) < 1) {
            if (claim) digest_.Abandon(claim);
            return false;
        }
        downloaded_ += count;
        unsavedBytes_ += count;
        pace_.OnDownloaded(count, SteadySeconds());
        Segment& segment = segments_[static_cast<size_t>(index)];
        segment.next += count;
        segmentComplete = segment.next > segment.last;
        // Decided here, under the lock already held: the save's own locks
        // are kernel objects, a round trip each, on every write otherwise.
        saveDue = ResumeSaveDue();
        ahead = !segmentComplete && AheadOfDigestLocked(segment);
    }
    // The worker's buffer stays as it is until this call returns: bytes that
    // extend the frontier are hashed from it, without a copy or the lock.
    if (claim) {
        const double began = SteadySeconds();
        digest_.Hash(claim, bytes);
        CommitHashed(claim, began);
    }
    if (saveDue) SaveResumeState(false);
    if (segmentComplete) {
        HashWhile([this] { return !AllSegmentsComplete(); });
        HashWrittenBytes(true);
    } else {
        // A worker that hashes while it waits takes these bytes; hashing them
        // here as well took the receiving worker half its time (on loopback
        // 300 MiB/s received against 800 alone).
        if (idleHashers_ == 0) HashWrittenBytes(true);
        if (ahead) HashWhile([this, index] { return AheadOfDigest(static_cast<size_t>(index)); });
    }
    return true;
}

// A segment's completion does not save by itself: the save's flush held up
// the other worker's writes for about 50 ms, and the next timely save, or the
// last one when the run ends, records the segment as complete.
void CDownloader::OnAttemptEnded(int32_t index) {
    if (SegmentComplete(static_cast<size_t>(index))) return;
    SaveResumeState(true);
}

// A worker done with the network, or one whose segment is as far ahead of
// the digest as the pace allows (AheadOfDigestLocked), hashes from the disk
// the written bytes that the frontier reaches next: the others then write
// without hashing, on the other core.
void CDownloader::HashWhile(const std::function<bool()>& idle) {
    if (!idle()) return;
    ++idleHashers_;
    while (!catchUpStopped_ && idle()) {
        HashWrittenBytes(true);
        ::Sleep(dl::kDigestIdlePauseMs);
    }
    --idleHashers_;
}

bool CDownloader::AheadOfDigest(size_t index) {
    CXMutexLock hold(lock_);
    return AheadOfDigestLocked(segments_[index]);
}

// Under the lock. Once every segment before it is complete, the link carries
// this one alone, and a wait would only leave it idle. On a link that
// outruns the digest that segment still keeps within a lead of the frontier:
// bytes received beyond it only wait on disk, and receiving them took the
// cores and memory from the digest, which sets when the file is verified.
bool CDownloader::AheadOfDigestLocked(const Segment& segment) const {
    const double now = SteadySeconds();
    const int64_t frontier = digest_.Hashed();
    if (pace_.OutrunsDigest(now))
        return !EarlierSegmentsComplete(segment) || segment.next - frontier > dl::kDigestLeadBytes;
    if (segment.first <= frontier || EarlierSegmentsComplete(segment)) return false;
    return segment.next - segment.first > pace_.Allowance(segment.last + 1 - segment.first, now);
}

// Under the lock.
bool CDownloader::EarlierSegmentsComplete(const Segment& segment) const {
    for (const Segment& other : segments_) {
        if (other.first < segment.first && other.next <= other.last) return false;
    }
    return true;
}

// Takes the lock; the hashing from began to now was done outside it.
void CDownloader::CommitHashed(const DigestFrontier::Claim& claim, double began) {
    const double now = SteadySeconds();
    CXMutexLock hold(lock_);
    digest_.Commit(claim);
    pace_.OnHashed(claim.size(), now - began, now);
}

bool CDownloader::AllSegmentsComplete() {
    CXMutexLock hold(lock_);
    return SegmentsComplete();
}

// Under the lock.
bool CDownloader::SegmentsComplete() const {
    for (const Segment& segment : segments_)
        if (segment.next <= segment.last) return false;
    return true;
}

// Bytes on disk that the frontier has reached, typically the second
// segment's once the first is complete, are read back through a handle of
// their own; the lock is held only to claim and to commit each piece. A
// stoppable call ends within a piece of a stop.
void CDownloader::HashWrittenBytes(bool stoppable) {
    std::unique_ptr<CFileStream> reader;
    std::unique_ptr<char[]> buffer;
    while (!(stoppable && catchUpStopped_)) {
        DigestFrontier::Claim claim;
        {
            CXMutexLock hold(lock_);
            claim = digest_.ClaimWritten(WrittenRuns(), dl::kDigestReadBytes);
        }
        if (!claim) return;
        const double began = SteadySeconds();
        if (!HashFromDisk(claim, reader, buffer)) {
            CXMutexLock hold(lock_);
            digest_.Abandon(claim);
            return;
        }
        CommitHashed(claim, began);
    }
}

bool CDownloader::HashFromDisk(const DigestFrontier::Claim& claim, std::unique_ptr<CFileStream>& reader,
                               std::unique_ptr<char[]>& buffer) {
    try {
        if (!reader) reader = std::make_unique<CFileStream>(CorvanFileOpen(kOpenReadShared, filePath_));
        if (!buffer) buffer = std::make_unique<char[]>(static_cast<size_t>(dl::kDigestReadBytes));
    } catch (...) {
        return false;
    }
    if (reader->SeekTo(claim.begin) != claim.begin) return false;
    for (int64_t got = 0; got < claim.size();) {
        const int32_t read = reader->Read(buffer.get() + got, static_cast<uint32_t>(claim.size() - got));
        if (read <= 0) return false;
        got += read;
    }
    digest_.Hash(claim, buffer.get());
    return true;
}

// Under the lock. A segment's count of written bytes never reaches past its
// last byte, whatever its worker wrote.
std::vector<WrittenRun> CDownloader::WrittenRuns() const {
    std::vector<WrittenRun> runs;
    runs.reserve(segments_.size());
    for (const Segment& segment : segments_)
        runs.push_back({segment.first, std::min(segment.next, segment.last + 1)});
    return runs;
}

bool CDownloader::SegmentComplete(size_t index) {
    CXMutexLock hold(lock_);
    return segments_[index].next > segments_[index].last;
}

int32_t CDownloader::Poll() {
    if (state_ != kRunning) return state_;
    if (!urlThread_) {
        StopAllWorkers();
        state_ = kFailed;
        return state_;
    }
    if (!urlThread_->IsDone()) return state_;
    if (state_ != kRunning) return state_;
    if (segments_.empty()) {
        state_ = kFailed;
        return state_;
    }
    if (JudgeSegments() == kRunning) return state_;
    FinishDownload();
    return state_;
}

// kRunning while a worker still works, kFailed when a segment has lost its
// worker, kReady when every segment is complete.
int32_t CDownloader::JudgeSegments() {
    bool working = false;
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (SegmentComplete(i)) continue;
        CDownloadThread* worker = segments_[i].worker.get();
        if (worker && ::WaitForSingleObject(worker->GetThreadHandle(), kWorkerPollMs) == WAIT_TIMEOUT) {
            working = true;
            continue;
        }
        if (worker == nullptr || !SegmentComplete(i)) {
            StopAllWorkers();
            SaveResumeState(true);
            state_ = kFailed;
            return kFailed;
        }
    }
    return working ? kRunning : kReady;
}

void CDownloader::FinishDownload() {
    if (state_ != kRunning) return;
    // Every segment is complete: this only ends read-backs still going, so
    // that the digest has no other user.
    StopAllWorkers();
    if (!HoldWrittenPackage() || !VerifyMd5()) {
        ResetForRetry();
        return;
    }
    RemoveResumeState();
    ReportDownloadResult(env_.logger, kDownloadSucceeded, DownloadSeconds());
    RecordCache();
    state_ = kReady;
}

// The writer lets others only read; the held handle, opened as soon as the
// writer is closed, lets them do nothing more. A write by anyone else in
// between, or another file put in its place, fails the download: the digest
// was taken from the bytes as they arrived.
bool CDownloader::HoldWrittenPackage() {
    std::unique_ptr<CFileStream> writer;
    {
        CXMutexLock hold(lock_);
        writer = std::move(file_);
    }
    FileSeal seal;
    if (!writer || !SealWrittenFile(writer->NativeHandle(), seal)) return false;
    writer.reset();
    FileHandle held(OpenHeldPackage(filePath_));
    if (!held || !IsSealedAs(held.Get(), seal)) return false;
    held_ = std::move(held);
    return true;
}

bool CDownloader::VerifyMd5() {
    fileDigest_.clear();
    if (filePath_.empty()) return false;
    const char* announced = env_.pkgInfo ? env_.pkgInfo->GetMd5() : nullptr;
    if (announced == nullptr || *announced == '\0') return true;
    fileDigest_ = PackageDigest();
    return fileDigest_ == announced;
}

// Only after the workers are stopped: the bytes the frontier has not reached
// are all that is read here.
std::string CDownloader::PackageDigest() {
    HashWrittenBytes(false);
    {
        CXMutexLock hold(lock_);
        if (totalSize_ > 0 && digest_.Hashed() == totalSize_) return digest_.Finish();
    }
    return Md5OfHeldFile(held_.Get());
}

// The cache configuration checks a package against its digest before it
// keeps it; the digest VerifyMd5 has just computed is that check, so a large
// package is not read again.
void CDownloader::RecordCache() {
    if (env_.cache == nullptr) return;
    if (fileDigest_.empty()) fileDigest_ = PackageDigest();
    env_.cache->KeepVerifiedPackage(Utf8ToWide(fileDigest_), filePath_);
}

int32_t CDownloader::DownloadSeconds() const {
    try {
        CFileStream file(CorvanFileOpen(kOpenReadShared, filePath_));
        int64_t created = 0, accessed = 0, written = 0;
        if (!file.GetFileTimes(created, accessed, written)) return 0;
        return ::DownloadSeconds(created, written);
    } catch (...) {
        return 0;
    }
}

void CDownloader::ResetForRetry() {
    state_ = kFailed;
    StopAllWorkers();
    RemoveResumeState();
    try {
        CreatePackageFile();
    } catch (...) {
        // Without a file the workers' writes fail and the download fails again.
    }
    const int64_t chunk = totalSize_ / segmentCount_;
    CXMutexLock hold(lock_);
    for (size_t i = 0; i < segments_.size(); ++i)
        segments_[i].next = static_cast<int64_t>(i) * chunk;
    downloaded_ = 0;
}

std::wstring CDownloader::CachedVersion(const std::wstring& cachedPath) const {
    return env_.appInfo ? env_.appInfo->GetProductVersion(cachedPath) : std::wstring();
}

bool CDownloader::ReuseIfVersionMatches() {
    const char* versionCode = env_.pkgInfo ? env_.pkgInfo->GetVersionCode() : nullptr;
    if (versionCode == nullptr || env_.cache == nullptr) return false;
    const std::wstring cachedPath = env_.cache->CachedPath();
    if (cachedPath.empty()) return false;
    return ReuseCachedPackage(cachedPath, versionCode);
}

bool CDownloader::ReuseOnFailure() {
    if (env_.cache == nullptr || env_.cache->CachedPath().empty()) return false;
    const std::wstring cachedPath = env_.cache->CachedPath();
    const bool installed = env_.appInfo && !env_.appInfo->GetInstalledPath().empty();
    return ReuseCachedPackage(
        cachedPath,
        installed ? std::optional<std::string>(WideToUtf8(env_.appInfo->GetInstalledVersion())) : std::nullopt);
}

// The configuration file lies in the user's own folder, so what it names is
// only a candidate: a file of the package folder, held before its version and
// digest are read, whose digest is the gateway's (the recorded one when the
// gateway named none).
bool CDownloader::ReuseCachedPackage(const std::wstring& path, const std::optional<std::string>& minimumVersion) {
    if (!folder_->Holds(path)) return false;
    FileHandle held(OpenHeldPackage(path));
    if (!held) return false;
    if (minimumVersion && !VersionAtLeast(WideToUtf8(CachedVersion(path)), *minimumVersion)) return false;
    const char* announced = env_.pkgInfo ? env_.pkgInfo->GetMd5() : nullptr;
    const std::string expected =
        announced != nullptr && *announced != '\0' ? std::string(announced) : WideToUtf8(env_.cache->CachedMd5());
    if (expected.empty() || Md5OfHeldFile(held.Get()) != expected) return false;
    held_ = std::move(held);
    filePath_ = path;
    state_ = kReady;
    ReportDownloadResult(env_.logger, kLocalFileExists, kNoDownloadTime);
    return true;
}
