/*
 * Builds the silent installer's command line and turns download progress and install time into one
 * percentage, the download taking the first 80 points.
 */
#include "download/InstallerCommand.h"

#include <algorithm>

namespace {

constexpr int32_t kDownloadShare = 80;
constexpr uint32_t kLastInstallSecond = 19;

}  // namespace

std::wstring BuildInstallerCommandLine(const std::wstring& packagePath, const std::wstring& installFolder,
                                       bool joinPlan) {
    std::wstring line = L"\"" + packagePath + L"\" /SILENT /VERYSILENT /SP- /noicons ";
    if (!joinPlan) line += L"-noexperience ";
    line += L"-nowelcome ";
    line += L"/DIR=\"" + installFolder + L"\"";
    return line;
}

// Integer division: a progress of 50 gives 50 * 80 / 100 = 40.
int32_t DownloadPercent(int32_t downloadProgress) { return downloadProgress * kDownloadShare / 100; }

int32_t InstallPercent(uint32_t elapsedMs) {
    // One point per whole second: 7500 ms gives 80 + 7 = 87; from 19 s on it stays at 99.
    return kDownloadShare + static_cast<int32_t>(std::min(elapsedMs / 1000, kLastInstallSecond));
}
