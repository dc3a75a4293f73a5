// Owners for Win32 handles: each closes its handle in its destructor, moves but
// never copies. Every handle the installer keeps lives in one of these.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <utility>

// Single owner of one handle, with the kind of handle given by Traits: Traits supplies the Handle
// type, the empty value Invalid(), the IsValid test and Close. A moved-from object holds
// Invalid(), so its destructor closes nothing and each handle is closed at most once by these
// objects.
template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    // Adopts handle, and the destructor will close it, so pass only a handle no other owner
    // closes.
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    ~UniqueHandle() { Reset(); }

    // Detach empties other, so only this object closes the handle afterwards.
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Detach()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        // On self-move the check leaves the held handle as it is; otherwise the handle this object
        // held is closed and other's is taken over.
        if (this != &other) Reset(other.Detach());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle Get() const noexcept { return handle_; }
    bool IsValid() const noexcept { return Traits::IsValid(handle_); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Ownership passes to the caller: the object is left empty and its destructor closes nothing.
    Handle Detach() noexcept { return std::exchange(handle_, Traits::Invalid()); }
    void Reset(Handle handle = Traits::Invalid()) noexcept {
        // The new value is stored before the old one is closed, so the object never holds a handle
        // it has closed; an invalid old value is not closed.
        Handle old = std::exchange(handle_, handle);
        if (Traits::IsValid(old)) Traits::Close(old);
    }

private:
    Handle handle_ = Traits::Invalid();
};

// Kernel objects that use null for "none": mutexes, threads, processes, events.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return nullptr; }
    // Rejects INVALID_HANDLE_VALUE as well as null, so a failed call that returned either is never
    // closed; the current-process pseudo-handle has the same value and so is never closed either.
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::CloseHandle(h); }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

// File handles use INVALID_HANDLE_VALUE for "none".
struct FileHandleTraits {
    using Handle = HANDLE;
    // The empty value is INVALID_HANDLE_VALUE, which CreateFileW returns on failure, and null also
    // counts as no handle.
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::CloseHandle(h); }
};
using FileHandle = UniqueHandle<FileHandleTraits>;

// Search handles from FindFirstFileW, which are ended with FindClose rather than CloseHandle.
struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::FindClose(h); }
};
using FindHandle = UniqueHandle<FindHandleTraits>;

// Handles from FindFirstVolumeW, ended with FindVolumeClose.
struct VolumeFindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::FindVolumeClose(h); }
};
using VolumeFindHandle = UniqueHandle<VolumeFindHandleTraits>;

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::RegCloseKey(h); }
};
using RegKey = UniqueHandle<RegKeyTraits>;

// FreeLibrary drops one load reference, so each LoadLibrary needs its own ModuleHandle.
struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::FreeLibrary(h); }
};
using ModuleHandle = UniqueHandle<ModuleTraits>;

// Memory the system allocated for the caller with LocalAlloc (security
// descriptors, formatted messages).
struct LocalMemoryTraits {
    using Handle = HLOCAL;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::LocalFree(h); }
};
using LocalMemory = UniqueHandle<LocalMemoryTraits>;

struct SocketTraits {
    using Handle = SOCKET;
    // Zero is a valid SOCKET value, so only INVALID_SOCKET means no socket.
    static Handle Invalid() noexcept { return INVALID_SOCKET; }
    static bool IsValid(Handle h) noexcept { return h != INVALID_SOCKET; }
    static void Close(Handle h) noexcept { ::closesocket(h); }
};
using SocketHandle = UniqueHandle<SocketTraits>;

// DeleteObject on a pen, brush or bitmap; an object still selected into a DC must be deselected
// first, which a SelectedObject declared after the GdiObject does when it is destroyed first.
struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::DeleteObject(h); }
};
using GdiObject = UniqueHandle<GdiObjectTraits>;

// For DCs from CreateCompatibleDC; a DC from GetDC is given back through WindowDc instead.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::DeleteDC(h); }
};
using MemoryDc = UniqueHandle<MemoryDcTraits>;

struct WindowTraits {
    using Handle = HWND;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    // DestroyWindow works only on the thread that created the window.
    static void Close(Handle h) noexcept { ::DestroyWindow(h); }
};
using WindowHandle = UniqueHandle<WindowTraits>;

// A COM interface pointer the caller owns one reference of.
template <typename Interface>
struct ComInterfaceTraits {
    using Handle = Interface*;
    // Construction does not AddRef: the pointer's existing reference is adopted and Release gives
    // it back.
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { h->Release(); }
};
template <typename Interface>
using ComPtr = UniqueHandle<ComInterfaceTraits<Interface>>;

// A window's DC obtained with GetDC, given back with ReleaseDC.
class WindowDc {
public:
    // GetDC(nullptr) yields the DC of the whole screen; ReleaseDC must then get the same null
    // window.
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() {
        // Nothing is released when GetDC failed; copying is deleted and no move is declared, so a
        // WindowDc stays in the scope that made it.
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const noexcept { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a DC and restores the previous one on destruction.
class SelectedObject {
public:
    // SelectObject returns the object it displaced, or null on failure, in which case nothing is
    // restored.
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_) ::SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};
