/*
 * Opens an address by gathering what the system reports about browsers into BrowserFacts and
 * letting ChooseBrowserLaunch pick the program and parameters. It then reports that choice and
 * launches it through the services given. The two-argument form supplies the process logger and a
 * launch that runs as the user.
 */
#include "core/UrlOpener.h"

#include "core/AppInfo.h"
#include "core/WebScheme.h"
#include "core/WelcomeAddress.h"
#include "report/EventCatalogue.h"
#include "report/LoggerServer.h"
#include "sys/Browser.h"
#include "sys/FileUtil.h"
#include "sys/ShellLaunch.h"
#include "sys/SystemInfo.h"
#include "sys/TextEncoding.h"

namespace {

void ReportChoice(ILoggerServer* logger, const BrowserLaunch& launch) {
    if (logger == nullptr) return;
    // Clearing first keeps properties set for an earlier event out of this one.
    logger->ClearProperties();
    logger->SetIntProperty(catalogue::prop::kLaunchAppType, launch.type);
    logger->SetIntProperty(catalogue::prop::kBrowserNum, launch.browserCount);
    logger->SetStringProperty(catalogue::prop::kBrowserName, WideToUtf8(launch.browserNames).c_str());
    logger->SendEvent(catalogue::event::kOpenUrl);
}

// Whatever the shell opens here, it opens for an elevated process: an address
// of another scheme could name a program or a handler, so the help page goes
// instead.
std::wstring WebAddressOrHelpPage(const std::wstring& url) {
    return HasWebScheme(WideToUtf8(url)) ? url : Utf8ToWide(HelpPageAddress());
}

std::wstring ImagePathOf(uint32_t processId) {
    std::wstring path;
    // A process whose image path cannot be read yields an empty path.
    return GetProcessImagePath(processId, path) ? path : std::wstring();
}

}  // namespace

BrowserFacts GatherBrowserFacts(const std::wstring& url, const std::wstring& launchAppPath) {
    BrowserFacts facts;
    facts.url = url;
    facts.launchPath = launchAppPath;
    facts.ownPath = OwnExecutablePath();
    facts.installerWrittenSeconds = FileLastWriteSeconds(facts.ownPath);
    GetDefaultBrowserPath(facts.defaultBrowser);
    facts.processesListed = ListBrowserProcesses(facts.processes);
    facts.isFile = [](const std::wstring& path) { return FileExists(path); };
    facts.installFolder = ReadInstallLocation;
    facts.imagePath = ImagePathOf;
    return facts;
}

int32_t OpenUrlInBrowser(const std::wstring& url, const std::wstring& launchAppPath) {
    // The browser runs as the user, not with the installer's elevation.
    const auto launch = [](const std::wstring& file, const std::wstring& parameters) {
        OpenAsUser(file, parameters, SW_SHOWNORMAL);
    };
    return OpenUrlInBrowser(url, launchAppPath, UrlOpenerServices{GetLoggerServer(), launch});
}

int32_t OpenUrlInBrowser(const std::wstring& url, const std::wstring& launchAppPath,
                         const UrlOpenerServices& services) {
    try {
        // The address is replaced before anything is gathered, so the choice, the report and the
        // launch all see the same checked text.
        const BrowserLaunch launch = ChooseBrowserLaunch(GatherBrowserFacts(WebAddressOrHelpPage(url), launchAppPath));
        ReportChoice(services.logger, launch);
        // Without a launch function the choice is still reported and its type returned, but
        // nothing opens.
        if (services.launch) services.launch(launch.file, launch.parameters);
        return launch.type;
    } catch (...) {
        // Any exception from gathering onward lands here; one thrown by the launch comes after the
        // report has already been sent.
        return -1;
    }
}
