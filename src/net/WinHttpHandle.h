// WinHTTP as the installer reaches it: the few functions it uses, from a
// winhttp.dll loaded out of the system folder (it is no KnownDLL, so a static
// import would be looked for in the download folder first), and the owner of
// a WinHTTP session, connection or request handle.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include "sys/SystemLibrary.h"
#include "sys/Win32Handle.h"

// Each function is null when the DLL or the export is missing; callers then
// go on without the system's proxy settings.
struct WinHttpFunctions {
    using OpenFn = HINTERNET(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
    using CloseHandleFn = BOOL(WINAPI*)(HINTERNET);
    using GetProxyForUrlFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS*, WINHTTP_PROXY_INFO*);
    using GetIeProxyConfigFn = BOOL(WINAPI*)(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG*);

    // Declared first: the functions below are resolved from it.
    const CSystemLibrary library{L"winhttp.dll"};
    const OpenFn open = library.Resolve<OpenFn>("WinHttpOpen");
    const CloseHandleFn closeHandle = library.Resolve<CloseHandleFn>("WinHttpCloseHandle");
    const GetProxyForUrlFn getProxyForUrl = library.Resolve<GetProxyForUrlFn>("WinHttpGetProxyForUrl");
    const GetIeProxyConfigFn getIeProxyConfig =
        library.Resolve<GetIeProxyConfigFn>("WinHttpGetIEProxyConfigForCurrentUser");
};

// Loaded on first use and never unloaded: a query thread may still ask for
// the proxy while the process exits.
inline const WinHttpFunctions& GetWinHttp() {
    static const WinHttpFunctions* const functions = new WinHttpFunctions;
    return *functions;
}

struct WinHttpHandleTraits {
    using Handle = HINTERNET;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept {
        if (const auto close = GetWinHttp().closeHandle) close(h);
    }
};
using WinHttpHandle = UniqueHandle<WinHttpHandleTraits>;
