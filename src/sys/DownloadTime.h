// How long a downloaded file took to arrive, from its file times: the browser
// creates the file when the download starts and writes it last when it ends.
#pragma once

#include <cstdint>

// Seconds from creation to last write when the last write is later, else 0;
// a span beyond the 32-bit range reports the largest value rather than wrap.
int32_t DownloadSeconds(int64_t createdSeconds, int64_t lastWriteSeconds);
