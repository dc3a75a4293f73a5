// The life of the installer process after the single-instance guard: start
// facts, reporting, server queries, the main window and its message loop, and
// the tear-down that reports the quit. Runs on the main thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "sys/FileStream.h"
#include "sys/StartupTimes.h"
#include "ui/PaintWarmup.h"
#include "ui/SkinPreload.h"

class CEntrySequence {
public:
    explicit CEntrySequence(HINSTANCE instance);
    ~CEntrySequence();

    // The whole sequence; failures of the normal phase end in the quit report.
    void Run();

    const std::string& PackageName() const { return packageName_; }

private:
    void RunNormalPhase();
    void StartPaintWarmup();
    void EnableDpiAwareness();
    void ReadInstallationState();
    void DerivePackageAndChannel();
    void RecordBeginTimestamp();
    void RecordLaunchingProgram();
    void MeasureDownloadTime();
    void ReportStart();
    void StartSkinUnpacking();
    void StartServerQueries();
    void CreateProductDataFolder();
    void WriteStartFacts();
    void RunMainWindow();
    void ReportQuit();

    HINSTANCE instance_;
    std::string packageName_;  // UTF-8
    std::wstring parentImagePath_;
    std::string parentName_;    // UTF-8
    int32_t downloadTime_ = 0;  // seconds
    std::unique_ptr<CFileStream> ownFile_;
    std::unique_ptr<CPaintWarmupThread> paintWarmup_;
    std::unique_ptr<CSkinPreloadThread> skin_;
    CStartupSteps steps_;
};
