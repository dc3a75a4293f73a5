// The skin, unpacked on a second thread while the main thread goes on to the
// main window. Unpacking writes the skin's archive into the temporary cache
// folder, extracts its pictures and decodes them; creating the main window
// (its class, the first window of the process) leaves the second core idle
// meanwhile, and the window needs the skin only once it exists. Decoded here,
// the first page's pictures cost its layout and first paint nothing: 12 ms
// less to the main window in three interleaved runs of the start-up bench.
//
// Events: the resource manager reports its start and status from this
// thread. Started after the start was reported and taken before the first
// page is chosen, they keep their place between the two.
//
// Threads: started by the main thread. Take() waits for the thread and hands
// over the manager (nullptr when none could be made); the destructor waits
// for the thread and releases a manager nobody took.
#pragma once

#include <cstdint>

#include "sys/CorvanBasedThread.h"

class IResourceMgr;

class CSkinPreloadThread final : public CCorvanBasedThread {
public:
    CSkinPreloadThread();
    ~CSkinPreloadThread() override;

    uint32_t Run() override;

    // Once only; the caller owns the manager.
    IResourceMgr* Take();

private:
    IResourceMgr* resources_ = nullptr;  // written by the thread, read after it ended
};
