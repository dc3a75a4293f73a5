/*
 * Sends the page analytics through the logger. Each report helper returns at once on a null
 * logger, clears earlier properties, sets its own and then sends the event, so no property from
 * one event leaks into the next.
 */
#include "pages/PageEvents.h"

#include "core/ProcessFlags.h"
#include "report/EventCatalogue.h"
#include "report/LoggerServer.h"

namespace {

void ReportWithWindowsName(ILoggerServer* logger, const char* event, const char* windowsName) {
    if (logger == nullptr) return;
    logger->ClearProperties();
    // The reinstall flag is read from the process flags at the time of sending.
    logger->SetBoolProperty(catalogue::prop::kIsReinstall, GetProcessFlags().reinstall);
    logger->SetStringProperty(catalogue::prop::kWindowsName, windowsName);
    logger->SendEvent(event);
}

}  // namespace

void ReportPageShown(ILoggerServer* logger, const char* windowsName) {
    ReportWithWindowsName(logger, catalogue::event::kInstallPage, windowsName);
}

void ReportCancelInstall(ILoggerServer* logger, const char* windowsName) {
    ReportWithWindowsName(logger, catalogue::event::kCancelInstall, windowsName);
}

void ReportConfirmInstall(ILoggerServer* logger, const char* entrance) {
    if (logger == nullptr) return;
    logger->ClearProperties();
    logger->SetStringProperty(catalogue::prop::kConfirmEntrance, entrance);
    logger->SendEvent(catalogue::event::kConfirmInstall);
}

// Unlike the reports, this clears no properties; it only writes the click record with the
// catalogue's extra value.
void WriteClick(ILoggerServer* logger, const char* page, const char* action) {
    if (logger == nullptr) return;
    logger->WriteClickRecord(page, action, catalogue::kNoExtra);
}
