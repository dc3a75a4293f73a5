// Opening an address in the browser the user works with (sys/BrowserChoice.h
// decides which) and reporting how it was chosen with vOpenUrl.
//
// Threading: the user-interface thread, once per installation (the finish
// step's WM_PKG_OPEN_WELCOME).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sys/BrowserChoice.h"

class ILoggerServer;

// What opening an address reaches outside itself. The installer takes the
// process-wide logger and the shell; tests hand in their own.
struct UrlOpenerServices {
    ILoggerServer* logger = nullptr;
    std::function<void(const std::wstring& file, const std::wstring& parameters)> launch;
};

// Opens url, or the help page when url is not an http or https address, and
// reports the choice; launchAppPath is the full image path of
// the program that started the installer ("launch_appname"), possibly empty.
// The launch_app_type of the choice (0 to 3), or -1 when an unexpected
// failure (the installer's own file unreadable, memory) stopped it before
// anything was launched.
int32_t OpenUrlInBrowser(const std::wstring& url, const std::wstring& launchAppPath);
int32_t OpenUrlInBrowser(const std::wstring& url, const std::wstring& launchAppPath, const UrlOpenerServices& services);

// What the system says for the choice: the installer's own file and its age,
// the default browser, the running browsers and the lookups the rules need.
// Throws "CorvanFileOpen failed" when the installer's own file cannot be read.
BrowserFacts GatherBrowserFacts(const std::wstring& url, const std::wstring& launchAppPath);
