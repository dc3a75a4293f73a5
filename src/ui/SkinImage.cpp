#include "ui/SkinImage.h"

#include <new>
#include <utility>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

CSkinImage::CSkinImage(const std::wstring& path) : path_(path) {}

const CSkinImage& CSkinImage::Decoded() const {
    if (path_.empty()) return *this;
    const std::wstring path = std::move(path_);
    path_.clear();
    status_ = GdipLoadImageFromFile(path.c_str(), image_.Receive());
    if (status_ != Ok) return *this;
    UINT w = 0, h = 0;
    status_ = GdipGetImageWidth(image_.Get(), &w);
    if (status_ == Ok) status_ = GdipGetImageHeight(image_.Get(), &h);
    if (status_ != Ok) return *this;
    width_ = w;
    height_ = h;
    Premultiply(image_, w, h);
    return *this;
}

// GDI+ draws a premultiplied bitmap as it is; one with plain alpha it
// converts on every draw, which for the page's background took 5 to 6 ms of
// the first paint. A picture that cannot be converted stays as decoded.
void CSkinImage::Premultiply(GdipImage& image, uint32_t width, uint32_t height) {
    PixelFormat format = 0;
    if (GdipGetImagePixelFormat(image.Get(), &format) != Ok || format != PixelFormat32bppARGB) return;
    GpBitmap* premultiplied = nullptr;
    if (GdipCloneBitmapAreaI(0, 0, static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppPARGB,
                             static_cast<GpBitmap*>(image.Get()), &premultiplied) != Ok)
        return;
    image = GdipImage(premultiplied);
}

void* CSkinImage::operator new(std::size_t size) {
    if (void* block = GdipAlloc(size)) return block;
    throw std::bad_alloc();
}

void CSkinImage::operator delete(void* block) noexcept { GdipFree(block); }
