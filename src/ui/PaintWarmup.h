// What the first page's paint would otherwise meet cold: the display driver,
// the picture codec and the font list with its glyphs; and the shell library,
// which the start-up's folder lookups load on the main thread. The system
// loads each on first use and keeps it for the process, so a thread that
// touches them while the main thread reports the start and queries the server
// lets the main thread find them ready. It draws only into its own memory
// bitmap, reports nothing and leaves no state the installer reads.
//
// Threads: started and destroyed by the main thread; the destructor waits for
// the thread, which ends within its short run or at the next stop check.
#pragma once

#include <cstdint>

#include "sys/CorvanBasedThread.h"

class CPaintWarmupThread final : public CCorvanBasedThread {
public:
    CPaintWarmupThread();
    ~CPaintWarmupThread() override;

    uint32_t Run() override;
};
