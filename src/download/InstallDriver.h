// The engine behind the progress page: it starts the downloader, polls it
// every 50 ms from a multimedia timer, runs the downloaded product installer
// silently into the chosen folder, waits for its exit code and keeps one
// combined percentage. Every outcome reaches the page through its sink. Only
// the package the downloader holds runs, and only once its signature and
// signer passed the check (a whole read of the file, in the tick that starts
// it); any other is a failed installation.
//
// Threading: the public functions run on the user-interface thread; the tick
// runs on the timer's thread and holds the lock for its whole run, as does
// every progress computation. The sink is called from the tick (and from
// StartDownload) and must only post. Stop kills the timer before it takes
// the lock, since killing waits for a running tick, which takes that lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "download/Downloader.h"
#include "sys/CorvanBasedProcess.h"
#include "sys/MultimediaTimer.h"
#include "sys/XMutex.h"

class ILoggerServer;

class IInstallDriverSink {
public:
    virtual void OnProgress() = 0;
    virtual void OnDownloadFailed() = 0;
    virtual void OnInstallFailed() = 0;

protected:
    virtual ~IInstallDriverSink() = default;
};

struct InstallDriverEnvironment {
    ILoggerServer* logger = nullptr;  // GetLoggerServer() when null
    // CreateDownloader() when empty.
    std::function<IDownloader*()> createDownloader;
    // Whether the held package (its handle and path) may run; the signature
    // check against the endpoint profile's signer when empty.
    std::function<bool(void* file, const std::wstring& path)> verifyPackage;
    uint32_t tickMs = 50;
};

// Failures of the whole run, counted by the progress page: the third of a kind
// ends the installer.
struct InstallFailureCounts {
    int32_t download = 0;
    int32_t install = 0;
};
InstallFailureCounts& GetInstallFailureCounts();

class CInstallDriver {
public:
    CInstallDriver(IInstallDriverSink& sink, InstallDriverEnvironment env = {});
    // Stops, waiting for a running product installer, then releases the downloader.
    ~CInstallDriver();
    CInstallDriver(const CInstallDriver&) = delete;
    CInstallDriver& operator=(const CInstallDriver&) = delete;

    // Starts or resumes the download into a package file, or at once the
    // installation when the file is ready. False when the downloader refused;
    // the sink has then been told of a failed download.
    bool StartDownload(const std::wstring& installFolder);
    void Stop();
    void SetJoinPlan(bool joinPlan);

    // The combined percentage; call when the sink reported progress and
    // TakeInstalled answered false.
    int32_t ComputePercent();
    // True once, after the product installer ended with exit code 0.
    bool TakeInstalled();

    // The package file; empty when its last launch was refused as not the
    // verified, signed package (the manual installation must not run it).
    std::wstring PackagePath();
    std::string DownloadUrl();

private:
    static void OnTick(void* self);
    void Tick();
    void PollDownload();
    void PollInstaller();
    void LaunchInstaller();
    void StopFromTick();
    void ReportDownloadFailure();
    void ReportInstallError(uint32_t exitCode);

    IInstallDriverSink& sink_;
    InstallDriverEnvironment env_;
    ILoggerServer* logger_;
    CXMutex lock_;
    CMultimediaTimer timer_;
    IDownloader* downloader_ = nullptr;
    std::unique_ptr<CCorvanBasedProcess> installer_;
    std::wstring installFolder_;
    uint32_t installStartMs_ = 0;
    uint32_t launchError_ = 0;
    bool refused_ = false;
    bool installing_ = false;
    bool installed_ = false;
    bool joinPlan_ = true;
};
