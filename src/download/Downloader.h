// Turns the package information into a verified package file on disk:
// resolves the URL on a QueryUrlInfoThread, reuses an earlier verified
// download when the cache names one of a sufficient version, otherwise
// creates the file at full size and fetches its segments with one
// CDownloadThread each, then checks the MD5 the gateway announced.
//
// The installer runs what it verified, and only that: the package lies in the
// installer-only package folder, others may only read it while it is written,
// and from the moment its digest is final a held handle denies everyone
// writing and deleting it until the downloader goes. A cached package that
// the configuration file (in the user's own folder) names is only a
// candidate: it must lie in the package folder and its digest, read through
// the held handle, must equal the gateway's (or, when the gateway named
// none, the recorded one). The MD5
// is taken while the bytes arrive (DigestFrontier), so that after the last
// byte only what the frontier has not reached is read back.
//
// A download cut short (the installer closed, killed, the machine restarted)
// goes on at the next start: while the workers download, their progress is
// saved beside the package with the gateway's MD5 and the package's size and
// address, the package flushed to the disk before the state claims its
// bytes. Only a state that names the MD5 and size the gateway names now, for
// a package file of that size, lets the workers start at its offsets; the
// bytes already on disk then join the digest from the file, and the MD5
// still judges the whole. Without an announced MD5 nothing is saved.
//
// Threading: Start, Poll and the accessors run on the driver's thread;
// OnUrlInfo on the URL thread (before it sets done, which Poll waits for);
// WriteSegmentData on the workers. OnUrlInfo runs under its own hand-over
// lock, which the destructor takes to mark the downloader as going: a
// hand-over after that does nothing. The lock guards the file position and
// writes, the downloaded counter and the segments' next offsets; it is never
// held while a worker is stopped, since stopping waits for a worker that may
// itself be waiting for the lock. The 64-bit counters are read whole under
// that lock or as atomics. The lock also guards the digest's frontier; a
// worker hashes its own buffer, or bytes it reads back through a handle of
// its own, outside the lock while it holds the digest's claim; a worker
// whose segment is complete, or whose segment is as far ahead of the digest
// as the pace allows (DigestPace), hashes what the others write, and
// while it does they leave their buffers to it. Stopping the workers first
// sets catchUpStopped_, which ends any hashing within one piece; the digest
// is finished on the driver's thread once they are gone. The state is saved
// by the workers (WriteSegmentData, OnAttemptEnded) and by the driver's
// thread once they are gone, under saveLock_ and then lock_, never the other
// way; neither is held while workers are stopped. The package is flushed
// outside lock_: while workers run, nobody replaces the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/DigestFrontier.h"
#include "download/DigestPace.h"
#include "download/DownloadEnvironment.h"
#include "download/DownloadThread.h"
#include "download/QueryUrlInfoThread.h"
#include "download/ResumeState.h"
#include "sys/PackageFolder.h"
#include "sys/Win32Handle.h"
#include "sys/XMutex.h"

class CFileStream;

class IDownloader {
public:
    enum State : int32_t { kNew = 0, kRunning = 1, kDestroying = 3, kReady = 4, kFailed = 5 };

    virtual bool Start() = 0;
    virtual bool Reserved1() = 0;
    virtual bool Reserved2() = 0;
    virtual bool Reserved3() = 0;
    virtual int32_t GetProgress() = 0;
    virtual int32_t Poll() = 0;
    virtual void Release() = 0;
    virtual std::wstring GetFilePath() = 0;
    virtual std::string GetDownloadUrl() = 0;
    // The held handle of a ready package (a file HANDLE); null otherwise.
    virtual void* GetPackageHandle() = 0;

protected:
    virtual ~IDownloader() = default;
};

// Null when the downloader cannot be built.
IDownloader* CreateDownloader(DownloadEnvironment env = DownloadEnvironment());

class CDownloader final : public IDownloader, public IUrlInfoOwner, public ISegmentSink {
public:
    explicit CDownloader(DownloadEnvironment env);
    ~CDownloader() override;

    bool Start() override;
    bool Reserved1() override { return false; }
    bool Reserved2() override { return false; }
    bool Reserved3() override { return false; }
    int32_t GetProgress() override;
    int32_t Poll() override;
    void Release() override { delete this; }
    std::wstring GetFilePath() override;
    std::string GetDownloadUrl() override;
    void* GetPackageHandle() override;

    void OnUrlInfo(const UrlInfo& info) override;
    bool WriteSegmentData(const char* bytes, uint32_t count, int32_t index, int64_t offset) override;
    void OnAttemptEnded(int32_t index) override;

private:
    struct Segment {
        std::string url;
        std::unique_ptr<CDownloadThread> worker;
        int64_t first = 0;
        int64_t next = 0;
        int64_t last = 0;
    };

    bool PrepareDownload(const UrlInfo& info);
    std::wstring PackagePath(const std::wstring& serverName) const;
    void CreatePackageFile();
    bool ResumeSavedDownload(std::vector<Segment>& segments);
    bool ResumesPlan(const ResumeState& saved, const std::vector<Segment>& segments) const;
    void SaveResumeState(bool whenever);
    bool ResumeSaveDue() const;
    void RemoveResumeState();
    bool StateNameIsFree() const;
    bool StartWorkers();
    void StopAllWorkers();
    int32_t JudgeSegments();
    void FinishDownload();
    bool HoldWrittenPackage();
    bool VerifyMd5();
    std::string PackageDigest();
    void HashWrittenBytes(bool stoppable);
    void HashWhile(const std::function<bool()>& idle);
    bool AheadOfDigest(size_t index);
    bool AheadOfDigestLocked(const Segment& segment) const;
    bool EarlierSegmentsComplete(const Segment& segment) const;
    bool AllSegmentsComplete();
    bool SegmentsComplete() const;
    bool HashFromDisk(const DigestFrontier::Claim& claim, std::unique_ptr<CFileStream>& reader,
                      std::unique_ptr<char[]>& buffer);
    void CommitHashed(const DigestFrontier::Claim& claim, double began);
    std::vector<WrittenRun> WrittenRuns() const;
    void RecordCache();
    void ResetForRetry();
    bool ReuseIfVersionMatches();
    bool ReuseOnFailure();
    bool ReuseCachedPackage(const std::wstring& path, const std::optional<std::string>& minimumVersion);
    std::wstring CachedVersion(const std::wstring& cachedPath) const;
    int32_t DownloadSeconds() const;
    bool SegmentComplete(size_t index);

    DownloadEnvironment env_;
    std::unique_ptr<CPackageFolder> folder_;
    std::atomic<int32_t> state_{kNew};
    CXMutex lock_;
    CXMutex handOverLock_;
    std::wstring filePath_;
    std::string fileDigest_;  // computed by the last VerifyMd5; empty when none was
    std::atomic<int64_t> totalSize_{0};
    std::atomic<int64_t> downloaded_{0};
    std::unique_ptr<CFileStream> file_;
    FileHandle held_;  // set with state 4, on the URL thread or the driver's
    int32_t segmentCount_;
    int32_t workerTimeoutMs_;
    int32_t workerAttempts_;
    std::unique_ptr<QueryUrlInfoThread> urlThread_;
    std::vector<Segment> segments_;
    DigestFrontier digest_;
    DigestPace pace_;  // under lock_
    std::atomic<bool> catchUpStopped_{true};
    std::atomic<int32_t> idleHashers_{0};
    CXMutex saveLock_;
    std::wstring statePath_;
    std::string resumeMd5_;      // under lock_; empty while no state is kept
    int64_t unsavedBytes_ = 0;   // under lock_
    uint64_t lastSaveTick_ = 0;  // under lock_
    bool winsockStarted_ = false;
};
