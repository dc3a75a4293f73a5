/*
 * Checks the installer command line and the single percentage, which maps download progress to
 * 0–80 and installation time to 80–99.
 */
#include "download/InstallerCommand.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The third argument true leaves out -noexperience and false adds it; the folder, non-ASCII
// included, goes in quoted after /DIR=.
TEST(InstallerCommand, SilentSwitchesThenTheFolder) {
    EXPECT_EQ(BuildInstallerCommandLine(L"C:\\Data\\tarvel_setup.exe", L"C:\\Apps\\Demo", true),
              L"\"C:\\Data\\tarvel_setup.exe\" /SILENT /VERYSILENT /SP- /noicons -nowelcome /DIR=\"C:\\Apps\\Demo\"");
    EXPECT_EQ(BuildInstallerCommandLine(L"C:\\Data\\tarvel_setup.exe", L"D:\\软件\\Tarvel", false),
              L"\"C:\\Data\\tarvel_setup.exe\" /SILENT /VERYSILENT /SP- /noicons -noexperience -nowelcome "
              L"/DIR=\"D:\\软件\\Tarvel\"");
}

TEST(InstallerCommand, OnePercentageForDownloadAndInstallation) {
    // progress * 80 / 100 truncates, so 1 gives 0 and 99 gives 79.
    const std::pair<int32_t, int32_t> download[] = {{0, 0}, {1, 0}, {50, 40}, {99, 79}, {100, 80}};
    for (const auto& [progress, percent] : download)
        EXPECT_EQ(DownloadPercent(progress), percent) << progress;
    // One percent is added per full 1000 ms above 80, capped at 99 so 100 comes only from
    // completion; UINT32_MAX gives 99 without overflow.
    const std::pair<uint32_t, int32_t> install[] = {{0, 80},     {999, 80},   {1000, 81},      {18999, 98},
                                                    {19000, 99}, {30000, 99}, {UINT32_MAX, 99}};
    for (const auto& [elapsed, percent] : install)
        EXPECT_EQ(InstallPercent(elapsed), percent) << elapsed;
}

}  // namespace
