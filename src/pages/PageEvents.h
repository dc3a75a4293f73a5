// The analytics the begin and the custom-install pages and their dialogs
// send, each as one clear, set and send sequence. A null logger (the event
// logger could not be built) drops them.
#pragma once

class ILoggerServer;

// vInstallPage, when a page is built.
void ReportPageShown(ILoggerServer* logger, const char* windowsName);
// pConfirmInstall, when the user starts the installation.
void ReportConfirmInstall(ILoggerServer* logger, const char* entrance);
// pCancelInstall, when the user confirms giving up.
void ReportCancelInstall(ILoggerServer* logger, const char* windowsName);
// A click record with the empty extra text.
void WriteClick(ILoggerServer* logger, const char* page, const char* action);
