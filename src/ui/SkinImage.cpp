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
    return *this;
}

void* CSkinImage::operator new(std::size_t size) {
    if (void* block = GdipAlloc(size)) return block;
    throw std::bad_alloc();
}

void CSkinImage::operator delete(void* block) noexcept { GdipFree(block); }
