/*
 * Creates the borderless popup for IBaseWindow, sized and centred on the work area at the
 * display's scale, and routes its messages to the C++ object. The object pointer is stored as a
 * window property that BaseWindowProc reads on every message; messages before SetPropW or after
 * its removal go to DefWindowProcW. CDialogWindow forwards to its view and leaves the background
 * unerased.
 */
#include "ui/BaseWindow.h"

#include "sys/AppInstance.h"
#include "sys/CorvanError.h"
#include "ui/BaseView.h"
#include "ui/UiScale.h"

namespace {

constexpr wchar_t kObjectProperty[] = L"WndClassPtr";
constexpr wchar_t kWindowTitle[] = L"Tarvel";
constexpr WORD kAppIconId = 102;

// An owned window uses its parent's module, so its class is registered with the instance that
// created the parent.
HINSTANCE InstanceFor(HWND parent) {
    if (parent != nullptr) return reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    if (HINSTANCE own = GetAppInstance()) return own;
    return ::GetModuleHandleW(nullptr);
}

bool RegisterWindowClass(const wchar_t* className, HINSTANCE instance) {
    WNDCLASSEXW known{};
    known.cbSize = sizeof(known);
    if (::GetClassInfoExW(nullptr, className, &known)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    // Every window of the class goes through BaseWindowProc.
    wc.lpfnWndProc = &IBaseWindow::BaseWindowProc;
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kAppIconId));
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one is the Win32 way to name a system brush in a class.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = className;
    // A class that already exists counts as success, so later windows reuse it.
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

IBaseWindow::IBaseWindow(const wchar_t* className, uint32_t width, uint32_t height, HWND parent)
    : designWidth_(width), designHeight_(height) {
    const HINSTANCE instance = InstanceFor(parent);
    // Runs before any widget exists, and it also sets the global UI scale through SetUiScale.
    const Placement place = PlaceForDisplay();
    if (!RegisterWindowClass(className, instance)) throw CorvanError("create window error");
    // An owned window gets no taskbar button, and a top-level one always gets one.
    const DWORD exStyle = parent != nullptr ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
    HWND created = ::CreateWindowExW(exStyle, className, kWindowTitle, WS_POPUP, place.x, place.y, place.width,
                                     place.height, parent, nullptr, instance, nullptr);
    if (created == nullptr) throw CorvanError("create window error");
    // SetPropW follows creation, so WM_CREATE and the other creation messages reach
    // DefWindowProcW, not HandleMessage.
    hwnd_ = created;
    ::SetPropW(hwnd_, kObjectProperty, this);
}

IBaseWindow::~IBaseWindow() {
    // Removes the property only while it still points at this object; the window itself is not
    // destroyed here.
    if (hwnd_ != nullptr && ::IsWindow(hwnd_) && ::GetPropW(hwnd_, kObjectProperty) == this) {
        ::RemovePropW(hwnd_, kObjectProperty);
    }
}

IBaseWindow::Placement IBaseWindow::PlaceForDisplay() {
    const ScaledSize size = ComputeScaledSize();
    SetUiScale(size.scale);
    Placement place{};
    // The origin is computed from the unrounded size, while width and height are rounded
    // separately by RoundEdge.
    CenteredOrigin(workArea_, size.width, size.height, place.x, place.y);
    place.width = RoundEdge(size.width);
    place.height = RoundEdge(size.height);
    return place;
}

ScaledSize IBaseWindow::ComputeScaledSize() {
    RECT area{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        // Without a work area the design size is used at scale 1, and workArea_ keeps its previous
        // value.
        return {double(designWidth_), double(designHeight_), 1.0};
    }
    workArea_ = {area.left, area.top, area.right, area.bottom};
    return ::ComputeScaledSize(workArea_.Width(), workArea_.Height(), designWidth_, designHeight_, DisplayDpiFactor());
}

bool IBaseWindow::ResizeAndCenter(uint32_t width, uint32_t height) {
    // The new design size is kept even when there is no window, so the next placement uses it.
    designWidth_ = width;
    designHeight_ = height;
    if (hwnd_ == nullptr || !::IsWindow(hwnd_)) return false;
    const Placement place = PlaceForDisplay();
    const bool resized =
        ::SetWindowPos(hwnd_, nullptr, 0, 0, place.width, place.height, SWP_NOMOVE | SWP_NOZORDER) != FALSE;
    // Size and position are set in two calls; the result is true only if both succeed.
    const bool moved = ::SetWindowPos(hwnd_, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER) != FALSE;
    return resized && moved;
}

LRESULT CALLBACK IBaseWindow::BaseWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto* object = static_cast<IBaseWindow*>(::GetPropW(window, kObjectProperty))) {
        return object->HandleMessage(message, wParam, lParam);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

CDialogWindow::CDialogWindow(const wchar_t* className, HWND parent)
    : IBaseWindow(className, kDesignWidth, kDesignHeight, parent) {}

CDialogWindow::~CDialogWindow() = default;

LRESULT CDialogWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Returning 0 leaves the background unerased, and the view's own paint draws the surface.
    if (message == WM_ERASEBKGND) return 0;
    // Without a view, messages get default processing.
    if (view) return view->HandleMessage(message, wParam, lParam);
    return ::DefWindowProcW(Hwnd(), message, wParam, lParam);
}
