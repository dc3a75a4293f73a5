/*
 * Builds and decodes the skin on the base thread; Take and the destructor wait for its end before
 * touching resources_, so the handover needs no lock.
 */
#include "ui/SkinPreload.h"

#include "ui/ResourceManager.h"

CSkinPreloadThread::CSkinPreloadThread() { StartThread(); }

CSkinPreloadThread::~CSkinPreloadThread() {
    StopAndWait();
    if (resources_ != nullptr) resources_->Release();
}

uint32_t CSkinPreloadThread::Run() {
    // A stop request ends decoding between pictures.
    resources_ = CreateDecodedResourceManager([this] { return !StopRequested(); });
    return 0;
}

IResourceMgr* CSkinPreloadThread::Take() {
    WaitForExit();
    IResourceMgr* taken = resources_;
    resources_ = nullptr;
    return taken;
}
