/*
 * Runs a worker thread that construction starts and destruction stops and joins. The worker
 * touches the screen's device capabilities, starts GDI+, makes a small off-screen premultiplied
 * bitmap with its graphics, draws a one-pixel PNG on it and then styled Latin and CJK sample text.
 * It checks for a stop between steps and returns quietly at any failure.
 */
#include "ui/PaintWarmup.h"

#include <shlwapi.h>

#include <memory>

#include "sys/SystemLibrary.h"
#include "sys/Win32Handle.h"
#include "ui/DrawPrimitives.h"
#include "ui/GdiplusObjects.h"
#include "ui/WidgetStyle.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// One transparent pixel: enough to load the PNG codec the skin needs.
constexpr BYTE kOnePixelPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
    0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00,
    0x01, 0x7A, 0x5E, 0xAB, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// Latin and CJK glyphs, as the pages draw.
constexpr wchar_t kSampleText[] = L"Tarvel 安装";
// Side of the square canvas; WarmText also lays its sample text out in a box this size.
constexpr INT kCanvasSide = 32;

void WarmDisplay() {
    WindowDc screen(nullptr);
    ::GetDeviceCaps(screen.Get(), LOGPIXELSX);
}

struct StreamRelease {
    void operator()(IStream* stream) const { stream->Release(); }
};

// The stream is declared before the picture, so it is released after the bitmap that may still
// read from it.
void WarmPictureCodec(GpGraphics* graphics) {
    const std::unique_ptr<IStream, StreamRelease> stream(::SHCreateMemStream(kOnePixelPng, sizeof kOnePixelPng));
    GpBitmap* bitmap = nullptr;
    if (!stream || GdipCreateBitmapFromStream(stream.get(), &bitmap) != Ok) return;
    const GdipImage picture(bitmap);
    GdipDrawImageRectI(graphics, picture.Get(), 0, 0, 1, 1);
}

void WarmText(GpGraphics* graphics) {
    // A default-constructed style supplies the font, alignments and text colour; the font is made
    // at scale 1.0.
    const WidgetStyle style;
    GdipFont font = CreateStyleFont(style, 1.0);
    GdipStringFormat format = CreateStringFormat(style.hAlign, style.vAlign, true);
    if (!font || !format) return;
    DrawStyledText(graphics, kSampleText, style.textColor, font.Get(), format.Get(),
                   TextBox{0, 0, double(kCanvasSide), double(kCanvasSide)});
}

}  // namespace

CPaintWarmupThread::CPaintWarmupThread() { StartThread(); }

CPaintWarmupThread::~CPaintWarmupThread() { StopAndWait(); }

uint32_t CPaintWarmupThread::Run() {
    // First: the main thread's first folder lookups load it a few
    // milliseconds from now, and then find it loaded or nearly so.
    const CSystemLibrary shell(L"shell32.dll");
    WarmDisplay();
    if (StopRequested()) return 0;
    // GDI+ stays started until Run returns. The canvas and graphics are declared after it, so they
    // are destroyed before GDI+ shuts down.
    const GdiplusSession gdiplus;
    if (!gdiplus.IsRunning()) return 0;
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(kCanvasSide, kCanvasSide, 0, PixelFormat32bppPARGB, nullptr, &bitmap) != Ok) return 0;
    const GdipImage canvas(bitmap);
    GdipGraphics graphics;
    if (GdipGetImageGraphicsContext(canvas.Get(), graphics.Receive()) != Ok) return 0;
    WarmPictureCodec(graphics.Get());
    if (StopRequested()) return 0;
    WarmText(graphics.Get());
    return 0;
}
