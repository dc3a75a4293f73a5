// Opening a file or an address through the desktop shell's own ShellExecute,
// reached over COM through the dispatch object of the desktop's folder view:
// the shell's process opens it, so it runs with the signed-in user's token
// rather than with the elevated installer's. Windows installers open what
// they show the user this way. Wine 8 serves the whole route from its
// explorer.exe /desktop.
//
// Where the installer is not elevated there is nothing to shed, and where the
// shell cannot be reached (no desktop, no explorer, COM refused), the file is
// opened as before, by the caller's own ShellExecuteW.
//
// Header-only: the reporting DLL opens its addresses this way too, and it
// links nothing of the installer.
//
// Threading: any thread. The shell is asked from a thread of its own, in a
// COM apartment of its own, and the caller waits for its answer a bounded
// time: a shell that is restarting or hung (COM waits for the class of a
// desktop process that is gone) must not hold the window that asked. A
// thread whose shell never answers stays blocked until the process ends; it
// owns its copy of the question and nothing of the caller's.
#pragma once

#include <windows.h>

#include <exdisp.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "sys/Win32Handle.h"

// The shell answers within milliseconds; this is for one that never does.
constexpr DWORD kShellAnswerWaitMs = 5000;

// How the shell's own ShellExecute answered.
enum class ShellRoute {
    kOpened,
    // The shell was asked and did not report the file opened (Wine answers
    // S_FALSE for a file it cannot open): opening it as the elevated caller
    // instead would do elevated what the user's shell declined, or start it a
    // second time.
    kRefused,
    // The shell did not answer in time. It may still open the file, so the
    // caller must not.
    kNoAnswer,
    // No shell to ask: the caller opens the file itself.
    kUnreachable,
};

inline bool IsProcessElevated() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    const KernelHandle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

namespace shell_dispatch {

// COM on the calling thread for the length of one call, unless the thread
// already has it in another apartment (RPC_E_CHANGED_MODE): then that one
// serves and is left alone.
class ComApartment {
public:
    ComApartment() : started_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (started_) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool started_;
};

class Variant {
public:
    Variant() { ::VariantInit(&value_); }
    explicit Variant(LONG number) : Variant() {
        value_.vt = VT_I4;
        value_.lVal = number;
    }
    // An empty text stays an empty variant: the shell's "not given".
    explicit Variant(const std::wstring& text) : Variant() {
        if (text.empty()) return;
        value_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (value_.bstrVal != nullptr) value_.vt = VT_BSTR;
    }
    ~Variant() { ::VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    VARIANT* Get() { return &value_; }
    const VARIANT& Value() const { return value_; }

private:
    VARIANT value_;
};

template <typename Interface>
ComPtr<Interface> Query(IUnknown* object) {
    Interface* result = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(IID_PPV_ARGS(&result)))) return {};
    return ComPtr<Interface>(result);
}

// Every object on the way to the shell's automation object, the last one
// null where the way ended early. Whoever holds them keeps the shell's
// process serving each of their interfaces.
struct DesktopRoute {
    ComPtr<IShellWindows> windows;
    ComPtr<IDispatch> found;
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> background;
    ComPtr<IShellFolderViewDual> folderView;
    ComPtr<IDispatch> application;
    ComPtr<IShellDispatch2> shell;
};

// The desktop's folder view, through the window list the shell keeps, and
// from it the shell's automation object, as the folder view hands it out.
inline DesktopRoute WalkDesktopRoute() {
    DesktopRoute route;
    IShellWindows* windows = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&windows))))
        return route;
    route.windows = ComPtr<IShellWindows>(windows);
    Variant desktop(static_cast<LONG>(CSIDL_DESKTOP));
    Variant none;
    long window = 0;
    IDispatch* found = nullptr;
    // S_FALSE: no desktop window is registered.
    if (windows->FindWindowSW(desktop.Get(), none.Get(), SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &found) != S_OK)
        return route;
    route.found = ComPtr<IDispatch>(found);
    route.services = Query<IServiceProvider>(found);
    if (!route.services) return route;
    IShellBrowser* browser = nullptr;
    if (FAILED(route.services.Get()->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser)))) return route;
    route.browser = ComPtr<IShellBrowser>(browser);
    IShellView* view = nullptr;
    if (FAILED(browser->QueryActiveShellView(&view))) return route;
    route.view = ComPtr<IShellView>(view);
    IDispatch* background = nullptr;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background)))) return route;
    route.background = ComPtr<IDispatch>(background);
    route.folderView = Query<IShellFolderViewDual>(background);
    if (!route.folderView) return route;
    IDispatch* application = nullptr;
    if (FAILED(route.folderView.Get()->get_Application(&application))) return route;
    route.application = ComPtr<IDispatch>(application);
    route.shell = Query<IShellDispatch2>(application);
    return route;
}

inline ComPtr<IShellDispatch2> DesktopShellDispatch() { return std::move(WalkDesktopRoute().shell); }

}  // namespace shell_dispatch

// Asks the shell's process to open file with parameters (empty: none) in
// folder (empty: the shell's choice).
inline ShellRoute OpenThroughShellDispatch(const std::wstring& file, const std::wstring& parameters,
                                           const std::wstring& folder, int showCommand) {
    const shell_dispatch::ComApartment apartment;
    const ComPtr<IShellDispatch2> shell = shell_dispatch::DesktopShellDispatch();
    if (!shell) return ShellRoute::kUnreachable;
    // The shell may bring what it opens to the front only with the
    // foreground the installer holds.
    ::CoAllowSetForegroundWindow(shell.Get(), nullptr);
    using shell_dispatch::Variant;
    Variant name(file);
    if (name.Value().vt != VT_BSTR) return ShellRoute::kUnreachable;
    Variant arguments(parameters);
    Variant directory(folder);
    Variant verb(std::wstring(L"open"));
    Variant show(static_cast<LONG>(showCommand));
    const HRESULT result = shell.Get()->ShellExecute(name.Value().bstrVal, arguments.Value(), directory.Value(),
                                                     verb.Value(), show.Value());
    // Once asked, the shell's answer stands: even a broken connection may
    // come after the shell started the file, which must not start twice.
    return result == S_OK ? ShellRoute::kOpened : ShellRoute::kRefused;
}

using ShellRouteFn = ShellRoute (*)(const std::wstring& file, const std::wstring& parameters,
                                    const std::wstring& folder, int showCommand);

namespace shell_dispatch {

// One question to the shell, shared by the caller and the thread that asks
// it: whichever lets go last frees it, so a caller that stopped waiting leaves
// behind everything the thread still reads.
struct Question {
    ShellRouteFn route = nullptr;
    std::wstring file;
    std::wstring parameters;
    std::wstring folder;
    int showCommand = SW_SHOWNORMAL;
    std::atomic<ShellRoute> answer{ShellRoute::kNoAnswer};
    KernelHandle answered{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// The thread holds a reference to the module its code is in, so that a
// library unloaded while the shell keeps it waiting stays mapped until it
// returns.
inline DWORD WINAPI AskShell(void* parameter) {
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&AskShell), &self);
    {
        const std::unique_ptr<std::shared_ptr<Question>> held(static_cast<std::shared_ptr<Question>*>(parameter));
        Question& question = **held;
        question.answer = question.route(question.file, question.parameters, question.folder, question.showCommand);
        ::SetEvent(question.answered.Get());
    }
    if (self != nullptr) ::FreeLibraryAndExitThread(self, 0);
    return 0;
}

// Asks route on a thread of its own and waits at most waitMs for the answer.
inline ShellRoute AskShellWithin(ShellRouteFn route, const std::wstring& file, const std::wstring& parameters,
                                 const std::wstring& folder, int showCommand, DWORD waitMs) {
    auto question = std::make_shared<Question>();
    if (!question->answered) return ShellRoute::kUnreachable;
    question->route = route;
    question->file = file;
    question->parameters = parameters;
    question->folder = folder;
    question->showCommand = showCommand;
    auto held = std::make_unique<std::shared_ptr<Question>>(question);
    const KernelHandle thread(::CreateThread(nullptr, 0, AskShell, held.get(), 0, nullptr));
    if (!thread) return ShellRoute::kUnreachable;
    held.release();
    if (::WaitForSingleObject(question->answered.Get(), waitMs) != WAIT_OBJECT_0) return ShellRoute::kNoAnswer;
    return question->answer;
}

}  // namespace shell_dispatch

// Opens file (an address, or a program with parameters) for the user: by the
// shell where the caller is elevated and route reaches the shell, otherwise by
// the caller's own ShellExecuteW. True when it was opened.
inline bool OpenUnelevated(const std::wstring& file, const std::wstring& parameters, const std::wstring& folder,
                           int showCommand, ShellRouteFn route = OpenThroughShellDispatch,
                           DWORD answerWaitMs = kShellAnswerWaitMs) {
    if (IsProcessElevated()) {
        const ShellRoute answer =
            shell_dispatch::AskShellWithin(route, file, parameters, folder, showCommand, answerWaitMs);
        if (answer != ShellRoute::kUnreachable) return answer == ShellRoute::kOpened;
    }
    const HINSTANCE result =
        ::ShellExecuteW(nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                        folder.empty() ? nullptr : folder.c_str(), showCommand);
    return reinterpret_cast<INT_PTR>(result) > 32;
}
