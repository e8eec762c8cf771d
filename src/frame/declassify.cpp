// The declassification point (declassify.h).
#include "frame/declassify.h"

namespace xq {

// The barrier tells the compiler that the bytes may have changed, so callers
// read them again after the call and cannot fold the call away.
__attribute__((noinline)) void Declassify(const void *p, std::size_t n) noexcept {
    __asm__ __volatile__("" : : "r"(p), "r"(n) : "memory");
}

}  // namespace xq
