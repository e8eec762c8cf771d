// Version, limits, the console spinner and the progress hook.
#include "frame.h"

#include <cstdio>

namespace xq {

// The area is the deepest object of this frame, so it starts just below the
// caller's frame; the barrier makes the zeros observable, so the stores
// cannot be dropped as dead.
__attribute__((noinline)) std::uint32_t ScrubStack(std::size_t bytes,
                                                   std::uint32_t status) noexcept {
    auto *area = static_cast<std::uint8_t *>(__builtin_alloca(bytes));
    std::memset(area, 0, bytes);
    __asm__ __volatile__("" : : "r"(area) : "memory");
    return status;
}

void Progress(XQ_PROGRESS callback, void *arg) noexcept {
    if (callback == nullptr) return;
    std::fflush(stdout);
    (void)callback(arg);
}

std::uint32_t GetVersion(std::uint8_t version[2]) noexcept {
    version[0] = XQ_VERSION_MAJOR;
    version[1] = XQ_VERSION_MINOR;
    return XQ_OK;
}

std::uint32_t Wheelie(std::uint32_t *counter) noexcept {
    // Eight frames, bar slash dash backslash twice; no terminator is needed.
    static constexpr char kSpinner[8] = {'|', '/', '-', '\\', '|', '/', '-', '\\'};
    if (*counter == 8) *counter = 0;
    const char frame = kSpinner[*counter % 8];
    ++*counter;
    std::printf("%c\b", frame);
    return XQ_OK;
}

}  // namespace xq
