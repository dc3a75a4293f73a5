// Feeds arbitrary bytes to the reader of a download's saved state: whatever
// it accepts is consistent and is exactly the text the writer would give.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "download/ResumeState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto state = ParseResumeState(bytes);
    if (!state) return 0;
    if (SerializeResumeState(*state) != bytes) __builtin_trap();
    if (state->WrittenBytes() < 0 || state->WrittenBytes() > state->size) __builtin_trap();
    return 0;
}
