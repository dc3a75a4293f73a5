// Progress on the window's taskbar button. ITaskbarProgress is what the
// progress page talks to; CTaskbarButton puts it on the real button through
// the shell's taskbar object.
//
// Every call may do nothing: the shell may have no taskbar (Wine, a session
// without one) or may not have made the window's button yet. Nothing here
// reports a failure, since progress on the button is a courtesy and must
// never stop an installation.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>

struct ITaskbarList3;

class ITaskbarProgress {
public:
    virtual ~ITaskbarProgress() = default;
    // A normal (green) bar at percent of 100.
    virtual void ShowPercent(int32_t percent) = 0;
    // The bar turns to the error state at its last value.
    virtual void ShowError() = 0;
    // No bar at all.
    virtual void Clear() = 0;
};

class CTaskbarButton final : public ITaskbarProgress {
public:
    // Makes the taskbar object, already initialised, or null; the shell's own
    // unless a test hands in another.
    using TaskbarFactory = ITaskbarList3* (*)();
    static ITaskbarList3* CreateShellTaskbar();

    explicit CTaskbarButton(HWND window, TaskbarFactory create = &CreateShellTaskbar);
    ~CTaskbarButton() override;
    CTaskbarButton(const CTaskbarButton&) = delete;
    CTaskbarButton& operator=(const CTaskbarButton&) = delete;

    // True for the shell's message that the window's button exists (again,
    // after the shell restarted); the window procedure hands every message
    // here first and stops when it is taken.
    bool HandleMessage(UINT message);

    void ShowPercent(int32_t percent) override;
    void ShowError() override;
    void Clear() override;

    // Whether the shell's taskbar object is at hand.
    bool Available() const { return taskbar_ != nullptr; }

private:
    // The taskbar object, created on first use once the button exists.
    ITaskbarList3* Taskbar();
    void ReleaseTaskbar();

    HWND window_;
    TaskbarFactory create_;
    UINT buttonCreatedMessage_;
    bool comStarted_ = false;
    bool buttonReady_ = false;
    bool creationFailed_ = false;
    ITaskbarList3* taskbar_ = nullptr;
};
