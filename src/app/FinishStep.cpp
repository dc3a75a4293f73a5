/*
 * Records the facts of a finished installation in the cache configuration, builds the welcome
 * address from them, reports the result and may start the attribution report. Run gathers the
 * channel, the server's welcome URL and ad account, an MD5 of the device identity, the package
 * version and the logger's mid, hands them to BuildWelcomeAddress, and then stores both those
 * facts and the session id it returns. Run ends by posting WM_PKG_OPEN_WELCOME, so OpenWelcome
 * runs later from the message loop, once Run has returned. Empty hooks are filled in the
 * constructor, which is where tests swap in their own identity and attribution start.
 */
#include "app/FinishStep.h"

#include <ctime>
#include <utility>

#include "core/AppInfo.h"
#include "core/CacheConfig.h"
#include "core/PackageName.h"
#include "core/ProcessFlags.h"
#include "core/SharedSettings.h"
#include "core/UrlOpener.h"
#include "core/WelcomeAddress.h"
#include "pages/FinishedView.h"
#include "report/AppId.h"
#include "report/EventCatalogue.h"
#include "report/LoggerServer.h"
#include "server/PkgInfo.h"
#include "server/ServerInfo.h"
#include "server/TolmarReportThread.h"
#include "sys/CorvanError.h"
#include "sys/DeviceIdentity.h"
#include "sys/Md5.h"
#include "sys/SystemInfo.h"
#include "sys/TextEncoding.h"
#include "sys/TextOps.h"
#include "ui/PkgMessages.h"

namespace {

// Services may answer a null pointer for text; this maps it to "" instead of building a
// std::string from null.
std::string TextOrEmpty(const char* text) { return text != nullptr ? text : std::string(); }

}  // namespace

CFinishStep::CFinishStep(HWND window, FinishServices services, FinishHooks hooks)
    : window_(window), services_(services), hooks_(std::move(hooks)) {
    // Filling empty hooks here lets Run and StartAttribution call them without checking.
    if (!hooks_.deviceIdentity) hooks_.deviceIdentity = GetDeviceIdentity;
    if (!hooks_.startAttribution) hooks_.startAttribution = [] { return std::make_unique<CTolmarReportThread>(); };
}

CFinishStep::~CFinishStep() = default;

void CFinishStep::Run(CFinishedView& page) {
    CCacheConfig& config = GetCacheConfig();
    // One reading of the clock serves both the end timestamp and facts.timeStamp, so the
    // configuration and the welcome address carry the same second.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    config.SetInstall();
    config.SetEndTimestamp(FormatInt64Wide(now));

    WelcomeFacts facts;
    facts.channel = GetSharedSettings().GetChannel();
    if (services_.serverInfo != nullptr) {
        facts.serverAddress = TextOrEmpty(services_.serverInfo->GetWelcomeUrl());
        facts.adAccount = TextOrEmpty(services_.serverInfo->GetAdAccountName());
    }
    // IsSem is true only when the server info gave a non-empty welcome URL; without server info it
    // is false.
    config.SetIsSem(!facts.serverAddress.empty());
    const std::string identity = hooks_.deviceIdentity();
    // An empty identity gives an empty cam, not the MD5 of zero bytes.
    facts.cam =
        identity.empty() ? std::string() : Md5OfBytes(identity.data(), static_cast<std::ptrdiff_t>(identity.size()));
    if (services_.pkgInfo != nullptr) facts.version = TextOrEmpty(services_.pkgInfo->GetVersionCode());
    if (services_.logger != nullptr) facts.mid = services_.logger->GetMid();
    facts.timeStamp = now;
    const WelcomeAddress welcome = BuildWelcomeAddress(facts);

    config.SetCam(Utf8ToWide(facts.cam));
    config.SetChannelId(Utf8ToWide(facts.channel));
    config.SetMid(Utf8ToWide(facts.mid));
    config.SetAppId(Utf8ToWide(kAppId));
    config.SetAppVersion(Utf8ToWide(facts.version));
    config.SetAdvertisingAccountName(Utf8ToWide(facts.adAccount));
    config.SetSessionId(Utf8ToWide(welcome.sessionId));
    // Kept for OpenWelcome, which runs only after the posted message arrives.
    welcomeAddress_ = Utf8ToWide(welcome.address);

    ReportInstallResult();
    if (services_.appInfo != nullptr) {
        // Refresh runs before the read, so the page gets the installed path as read after this
        // installation.
        services_.appInfo->Refresh();
        page.SetProductPath(services_.appInfo->GetInstalledPath());
    }
    // The attribution report starts only when the server info asks for it; without server info it
    // never starts.
    if (services_.serverInfo != nullptr && services_.serverInfo->IsAttributionWanted()) StartAttribution();
    ::PostMessageW(window_, WM_PKG_OPEN_WELCOME, 0, 0);
}

void CFinishStep::StartAttribution() {
    // Run can be entered again, and this guard keeps a second attribution thread from starting
    // beside the first.
    if (attribution_) return;
    try {
        // When this throws, attribution_ stays empty, so a later Run tries again.
        attribution_ = hooks_.startAttribution();
    } catch (const CorvanError&) {
        // A report that cannot start stays as quiet as one that fails: the
        // finished page and the welcome address do not depend on it.
    }
}

void CFinishStep::OpenWelcome() {
    CCacheConfig& config = GetCacheConfig();
    // The launching program recorded at start is read before the welcome URL is stored, and the
    // browser is opened with that program's path.
    const std::wstring launchApp = config.LaunchAppName();
    config.SetWelcomeUrl(welcomeAddress_);
    OpenUrlInBrowser(welcomeAddress_, launchApp);
}

void CFinishStep::ReportInstallResult() {
    ILoggerServer* logger = services_.logger;
    if (logger == nullptr) return;
    // The package name is derived from the executable's path again, the same way the start report
    // derives it, because the step is not handed one.
    const std::string packageName = PackageNameFromPath(WideToUtf8(OwnExecutablePath()));
    // Clearing first keeps properties set for an earlier event out of this one.
    logger->ClearProperties();
    logger->SetBoolProperty(catalogue::prop::kIsFirstInstall, GetProcessFlags().firstInstall);
    logger->SetBoolProperty(catalogue::prop::kIsReinstall, GetProcessFlags().reinstall);
    logger->SetStringProperty(catalogue::prop::kInstallStatus, catalogue::value::kInstallSucceeded);
    logger->SetStringProperty(catalogue::prop::kSoftPackageName, packageName.c_str());
    logger->SetStringProperty(catalogue::prop::kInstallType, catalogue::value::kInstaller);
    logger->SendEvent(catalogue::event::kSoftInstallResult);
}
