// A skin picture: a GDI+ image and the status of its last GDI+ call.
// Owned by the resource manager's index; widgets only point at it. The file
// is decoded when the picture is first asked for its image or its size, or
// beforehand by the skin preload, beside the main window's creation. A
// picture whose file failed to decode keeps its failure status and draws
// nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/GdiplusObjects.h"

class CSkinImage {
public:
    explicit CSkinImage(const std::wstring& path);
    CSkinImage(const CSkinImage&) = delete;
    CSkinImage& operator=(const CSkinImage&) = delete;

    // GDI+ memory, as the images it wraps.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    Gdiplus::GpImage* Native() const { return Decoded().image_.Get(); }
    Gdiplus::GpStatus LastStatus() const { return Decoded().status_; }
    // Pixel size; 0 x 0 when nothing was decoded.
    uint32_t Width() const { return Decoded().width_; }
    uint32_t Height() const { return Decoded().height_; }

private:
    // By one thread at a time (the resource manager's): the one-time decode
    // needs no lock.
    const CSkinImage& Decoded() const;
    static void Premultiply(GdipImage& image, uint32_t width, uint32_t height);

    mutable std::wstring path_;  // empty once decoded
    mutable GdipImage image_;
    mutable Gdiplus::GpStatus status_ = Gdiplus::GenericError;
    mutable uint32_t width_ = 0;
    mutable uint32_t height_ = 0;
};
