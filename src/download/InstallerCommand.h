// What the download-and-install driver derives from its state without asking
// the system: the product installer's command line and the one percentage the
// progress page shows for download and installation together.
#pragma once

#include <cstdint>
#include <string>

// The silent command line of the product installer, a setup program that takes
// the usual silent switches and its target folder. "-noexperience " tells it
// that the user left the user-experience programme.
std::wstring BuildInstallerCommandLine(const std::wstring& packagePath, const std::wstring& installFolder,
                                       bool joinPlan);

// The download fills 0 to 80; a running installation 80 to 99, one point a
// second, and stays at 99 however long it takes; 100 only once it succeeded.
int32_t DownloadPercent(int32_t downloadProgress);
int32_t InstallPercent(uint32_t elapsedMs);
