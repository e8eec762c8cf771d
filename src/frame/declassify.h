// Declassification: the one place where a value computed from secrets
// becomes public on purpose.  Constant-time code combines secrets only with
// masks; where it must branch on something derived from them (a range check
// a key record has to pass, the width class of a prime, the fact that a
// record is shaped like a key at all), it first passes exactly that value
// through Declassify, with a `CT:` note saying why it may be known.
//
// At run time Declassify does nothing.  It is never inlined and its body is
// a compiler barrier, so every declassification stays a visible call: the
// constant-time test (tests/ct) runs the library under valgrind memcheck
// with the secrets marked undefined and wraps this one function to mark
// what it is given as defined.  A branch on a secret that did not pass
// through here is reported there.
#ifndef XQ32_SRC_FRAME_DECLASSIFY_H
#define XQ32_SRC_FRAME_DECLASSIFY_H

#include <cstddef>

namespace xq {

// The n bytes at p are public from here on.
void Declassify(const void *p, std::size_t n) noexcept;

// value, declassified.
template <class T>
inline T Declassified(T value) noexcept {
    Declassify(&value, sizeof value);
    return value;
}

}  // namespace xq

#endif  // XQ32_SRC_FRAME_DECLASSIFY_H
