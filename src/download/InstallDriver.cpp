#include "download/InstallDriver.h"

#include "download/InstallerCommand.h"
#include "report/EventCatalogue.h"
#include "report/LoggerServer.h"
#include "sys/FileUtil.h"
#include "sys/PackageSignature.h"
#include "sys/TextOps.h"

namespace {

constexpr DWORD kInstallerPollMs = 1;
// Between running and ready; it counts as progress.
constexpr int32_t kStateVerifying = 2;
// The exit code reported for a package that did not run because it is not
// the one verified and signed as the endpoint profile requires: the
// downloader does not hold it, or its signature or signer failed the check.
constexpr DWORD kPackageNotTrusted = static_cast<DWORD>(TRUST_E_SUBJECT_NOT_TRUSTED);

}  // namespace

InstallFailureCounts& GetInstallFailureCounts() {
    static InstallFailureCounts counts;
    return counts;
}

CInstallDriver::CInstallDriver(IInstallDriverSink& sink, InstallDriverEnvironment env)
    : sink_(sink), env_(std::move(env)), logger_(env_.logger != nullptr ? env_.logger : GetLoggerServer()) {
    if (!env_.createDownloader) env_.createDownloader = [] { return CreateDownloader(); };
    if (!env_.verifyPackage) {
        env_.verifyPackage = [](void* file, const std::wstring& path) {
            return IsSignedByPinnedSigner(static_cast<HANDLE>(file), path, ProfileSignerPin());
        };
    }
}

CInstallDriver::~CInstallDriver() {
    Stop();
    if (downloader_ != nullptr) downloader_->Release();
}

bool CInstallDriver::StartDownload(const std::wstring& installFolder) {
    Stop();
    {
        CXMutexLock hold(lock_);
        installFolder_ = installFolder;
        if (downloader_ == nullptr) downloader_ = env_.createDownloader();
    }
    if (downloader_ == nullptr || !downloader_->Start()) {
        sink_.OnDownloadFailed();
        return false;
    }
    // Without a timer the driver never ticks, as a system without one would.
    timer_.Start(env_.tickMs, &CInstallDriver::OnTick, this);
    return true;
}

void CInstallDriver::Stop() {
    timer_.Stop();
    CXMutexLock hold(lock_);
    installer_.reset();
}

void CInstallDriver::SetJoinPlan(bool joinPlan) {
    CXMutexLock hold(lock_);
    joinPlan_ = joinPlan;
}

int32_t CInstallDriver::ComputePercent() {
    CXMutexLock hold(lock_);
    if (!installing_) return downloader_ != nullptr ? DownloadPercent(downloader_->GetProgress()) : 0;
    if (installer_) return InstallPercent(CMultimediaTimer::Now() - installStartMs_);
    return installed_ ? 100 : 0;
}

bool CInstallDriver::TakeInstalled() {
    CXMutexLock hold(lock_);
    if (!installed_) return false;
    installed_ = false;
    return true;
}

std::wstring CInstallDriver::PackagePath() {
    CXMutexLock hold(lock_);
    return downloader_ != nullptr && !refused_ ? downloader_->GetFilePath() : std::wstring();
}

std::string CInstallDriver::DownloadUrl() {
    CXMutexLock hold(lock_);
    return downloader_ != nullptr ? downloader_->GetDownloadUrl() : std::string();
}

void CInstallDriver::OnTick(void* self) { static_cast<CInstallDriver*>(self)->Tick(); }

void CInstallDriver::Tick() {
    CXMutexLock hold(lock_);
    if (!installing_) {
        PollDownload();
    } else if (installer_) {
        PollInstaller();
    }
}

void CInstallDriver::PollDownload() {
    switch (downloader_->Poll()) {
        case IDownloader::kNew:
        case IDownloader::kRunning:
        case kStateVerifying:
            sink_.OnProgress();
            return;
        case IDownloader::kDestroying:
        case IDownloader::kFailed:
            ReportDownloadFailure();
            StopFromTick();
            sink_.OnDownloadFailed();
            return;
        case IDownloader::kReady:
            LaunchInstaller();
            return;
        default:
            return;
    }
}

void CInstallDriver::LaunchInstaller() {
    const std::wstring package = downloader_->GetFilePath();
    // The package's own folder only administrators can write: nothing the
    // elevated setup program looks for in its current folder can be planted.
    installer_ = std::make_unique<CCorvanBasedProcess>(BuildInstallerCommandLine(package, installFolder_, joinPlan_),
                                                       GetDirectoryPart(package));
    // A package that cannot be started leaves no process handle: the next
    // tick reports the reason as a failed installation. Only a package the
    // downloader holds as it verified it runs.
    void* const held = downloader_->GetPackageHandle();
    refused_ = held == nullptr || !env_.verifyPackage(held, package);
    if (refused_) {
        launchError_ = kPackageNotTrusted;
    } else {
        launchError_ = installer_->Start() ? ERROR_SUCCESS : ::GetLastError();
    }
    if (logger_ != nullptr) {
        logger_->ClearProperties();
        logger_->SendEvent(catalogue::event::kSoftInstallStart);
    }
    installStartMs_ = CMultimediaTimer::Now();
    installing_ = true;
    sink_.OnProgress();
}

void CInstallDriver::PollInstaller() {
    const HANDLE process = installer_->GetProcessHandle();
    if (process != nullptr && ::WaitForSingleObject(process, kInstallerPollMs) != WAIT_OBJECT_0) {
        sink_.OnProgress();
        return;
    }
    DWORD exitCode = launchError_;
    if (process != nullptr && !::GetExitCodeProcess(process, &exitCode)) exitCode = ::GetLastError();
    installer_.reset();
    if (exitCode == 0) {
        installed_ = true;
        sink_.OnProgress();
        return;
    }
    installing_ = false;
    ReportInstallError(exitCode);
    StopFromTick();
    sink_.OnInstallFailed();
}

void CInstallDriver::StopFromTick() {
    timer_.Stop();
    installer_.reset();
}

void CInstallDriver::ReportDownloadFailure() {
    if (logger_ == nullptr) return;
    logger_->ClearProperties();
    logger_->SetStringProperty(catalogue::prop::kSoftDownloadStatus, catalogue::value::kDownloadFailed);
    logger_->SetIntProperty(catalogue::prop::kDownloadTime, -1);
    logger_->SendEvent(catalogue::event::kSoftDownloadResult);
}

void CInstallDriver::ReportInstallError(uint32_t exitCode) {
    if (logger_ == nullptr) return;
    logger_->ClearProperties();
    logger_->SetStringProperty(catalogue::prop::kErrorStatus, FormatInt64(exitCode).c_str());
    logger_->SendEvent(catalogue::event::kSoftInstallError);
}
