// A small executable that carries the SDK archive like the installer does and
// drives the logger in ways the installer only reaches through its pages or a
// fault. Started by report_e2e.py against the local collector.
//   report_probe events <count>   <count> events, then a normal exit
//   report_probe release          vJoinPlan, ReleaseSdk, then vSoftQuit (dropped)
//   report_probe crash            an access violation after the logger started
//   report_probe sticks <count>   <count> events on a machine whose only volume
//                                 keeps no access lists
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "report/EventCatalogue.h"
#include "report/LoggerServer.h"
#include "sys/Folders.h"

namespace {

TempCacheFolderLifetime g_tempCacheFolder;

int SendEvents(int count) {
    ILoggerServer* logger = GetLoggerServer();
    for (int i = 0; i < count; ++i) {
        logger->ClearProperties();
        logger->SetIntProperty(catalogue::prop::kDownloadTime, i);
        logger->SendEvent(catalogue::event::kSoftDownloadStart);
    }
    return 0;
}

int ReleaseMidRun() {
    using namespace catalogue;
    ILoggerServer* logger = GetLoggerServer();
    logger->ClearProperties();
    logger->SetBoolProperty(prop::kChooseJoinPlan, false);
    logger->SendEvent(event::kJoinPlan);
    logger->ReleaseSdk();
    logger->WriteStateRecord(record::kStateKindRun, record::kStateSource, record::kStateExit, "", "", {});
    logger->ClearProperties();
    logger->SetStringProperty(prop::kEventName, value::kSoftExit);
    logger->SendEvent(event::kSoftQuit);
    return 0;
}

// The cache folder is still made (the skins need one), but no reporting DLL
// is loaded from a folder that anyone may change: the events are dropped.
int SendEventsWithoutAccessLists(int count) {
    constexpr int kNoCacheFolder = 3;
    const TempCacheFolderLifetime onStick({{L"C:\\", 1, false}});
    if (GetTempCacheFolder().empty()) return kNoCacheFolder;
    return SendEvents(count);
}

int Crash() {
    GetLoggerServer();
    std::fflush(stdout);
    // An address the compiler cannot see is null: a real access violation.
    volatile uintptr_t nowhere = 0;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"events" && argc > 2) return SendEvents(_wtoi(argv[2]));
    if (mode == L"release") return ReleaseMidRun();
    if (mode == L"crash") return Crash();
    if (mode == L"sticks" && argc > 2) return SendEventsWithoutAccessLists(_wtoi(argv[2]));
    std::fprintf(stderr, "usage: report_probe events <count> | release | crash | sticks <count>\n");
    return 64;
}
