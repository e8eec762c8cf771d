// Test support: the secrets a call must not leave behind, in every form the
// library may hold them, and the scan of a stack image for them.
//
// A secret is a named byte string.  It is looked for as it stands, byte-
// reversed (a number in little-endian words or limbs, whatever their width),
// and with each 4-byte and each 8-byte group reversed (big-endian words as
// SHA-1 and DES load them, 64-bit halves).  Any 8-byte window of any form
// found on the stack is a leftover.  Windows with fewer than four distinct
// byte values, or more than three zero bytes, are not looked for: such
// runs (zero padding, the 0x36 tail of a short HMAC key) occur without any
// secret.
#ifndef XQ32_TESTS_STACKSCAN_SECRETS_H
#define XQ32_TESTS_STACKSCAN_SECRETS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "stackscan/owned_stack.h"
#include "support/bytes.h"

namespace xqtest {

class Secrets {
public:
    void Add(const std::string &name, const Bytes &value) {
        Bytes reversed(value.rbegin(), value.rend());
        AddForm(name, value);
        AddForm(name + " reversed", reversed);
        AddForm(name + " in 4-byte groups", Grouped(value, 4));
        AddForm(name + " in 8-byte groups", Grouped(value, 8));
    }
    void Add(const std::string &name, const std::uint8_t *p, std::size_t n) {
        Add(name, Bytes(p, p + n));
    }

    // "name (form) at depth D" for every window of a secret found in the
    // written part of the image; one line per secret form.
    std::vector<std::string> Leftovers(const StackImage &image) const {
        std::set<std::string> found;
        const auto &b = image.bytes;
        for (std::size_t i = image.Lowest(); i + 8 <= b.size(); ++i) {
            std::uint64_t w;
            std::memcpy(&w, b.data() + i, 8);
            const auto hit = windows_.find(w);
            if (hit != windows_.end())
                found.insert(hit->second + " at depth " + std::to_string(b.size() - i));
        }
        std::vector<std::string> lines;
        std::set<std::string> names;
        for (const std::string &f : found) {
            const std::string name = f.substr(0, f.find(" at depth "));
            if (names.insert(name).second) lines.push_back(f);
        }
        return lines;
    }

    std::size_t WindowCount() const { return windows_.size(); }

private:
    static Bytes Grouped(const Bytes &value, std::size_t group) {
        Bytes out = value;
        for (std::size_t i = 0; i + group <= out.size(); i += group)
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i),
                         out.begin() + static_cast<std::ptrdiff_t>(i + group));
        return out;
    }

    static bool Distinctive(const std::uint8_t *w) {
        std::set<std::uint8_t> values(w, w + 8);
        return values.size() >= 4 && std::count(w, w + 8, 0) <= 3;
    }

    void AddForm(const std::string &label, const Bytes &form) {
        for (std::size_t i = 0; i + 8 <= form.size(); ++i) {
            if (!Distinctive(form.data() + i)) continue;
            std::uint64_t w;
            std::memcpy(&w, form.data() + i, 8);
            windows_.emplace(w, label);
        }
    }

    std::unordered_map<std::uint64_t, std::string> windows_;
};

// Just enough unsigned arithmetic for the values the public-key exports
// derive from their secrets: numbers are little-endian 32-bit words (no
// OpenSSL, so that the same checks run against the DLL).  Slow and simple;
// the operands are at most 4096 bits.
namespace num {

using Words = std::vector<std::uint32_t>;

inline void Trim(Words &w) {
    while (!w.empty() && w.back() == 0) w.pop_back();
}

inline Words FromBytes(const Bytes &be) {
    Words w((be.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < be.size(); ++i) {
        const std::size_t bit = 8 * (be.size() - 1 - i);
        w[bit / 32] |= std::uint32_t{be[i]} << (bit % 32);
    }
    Trim(w);
    return w;
}

// Big-endian, without leading zero bytes (one zero byte for 0).
inline Bytes ToBytes(const Words &w) {
    Bytes be;
    for (std::size_t i = w.size(); i-- > 0;)
        for (int k = 3; k >= 0; --k) be.push_back(static_cast<std::uint8_t>(w[i] >> (8 * k)));
    const auto first = std::find_if(be.begin(), be.end(), [](std::uint8_t v) { return v != 0; });
    if (first == be.end()) return Bytes{0};
    return Bytes(first, be.end());
}

inline std::size_t BitLength(const Words &w) {
    for (std::size_t i = w.size(); i-- > 0;)
        if (w[i] != 0) {
            std::size_t bits = 32 * i;
            for (std::uint32_t v = w[i]; v != 0; v >>= 1) ++bits;
            return bits;
        }
    return 0;
}

inline bool Bit(const Words &w, std::size_t bit) {
    return bit / 32 < w.size() && ((w[bit / 32] >> (bit % 32)) & 1u) != 0;
}

inline int Compare(const Words &a, const Words &b) {
    for (std::size_t i = std::max(a.size(), b.size()); i-- > 0;) {
        const std::uint32_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

inline Words Add(const Words &a, const Words &b) {
    Words r(std::max(a.size(), b.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        carry += std::uint64_t{i < a.size() ? a[i] : 0} + (i < b.size() ? b[i] : 0);
        r[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    Trim(r);
    return r;
}

// a - b for a >= b.
inline Words Sub(const Words &a, const Words &b) {
    Words r(a.size(), 0);
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t d = std::uint64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
        r[i] = static_cast<std::uint32_t>(d);
        borrow = (d >> 32) & 1u;
    }
    Trim(r);
    return r;
}

inline Words Mul(const Words &a, const Words &b) {
    Words r(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            carry += std::uint64_t{a[i]} * b[j] + r[i + j];
            r[i + j] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        r[i + b.size()] = static_cast<std::uint32_t>(carry);
    }
    Trim(r);
    return r;
}

inline Words ShiftRight(const Words &a, std::size_t bits) {
    Words r;
    for (std::size_t bit = bits; bit < 32 * a.size(); bit += 32) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 32; ++k)
            if (Bit(a, bit + k)) v |= 1u << k;
        r.push_back(v);
    }
    Trim(r);
    return r;
}

// a mod m, and the quotient when asked, by binary long division (m != 0).
inline Words DivMod(const Words &a, const Words &m, Words *quotient = nullptr) {
    Words r;
    Words q((BitLength(a) + 31) / 32, 0);
    for (std::size_t bit = BitLength(a); bit-- > 0;) {
        std::uint32_t carry = Bit(a, bit) ? 1u : 0u;  // r = 2 r + the next bit
        for (std::uint32_t &w : r) {
            const std::uint32_t next = w >> 31;
            w = (w << 1) | carry;
            carry = next;
        }
        if (carry != 0) r.push_back(carry);
        if (Compare(r, m) >= 0) {
            std::uint64_t borrow = 0;
            for (std::size_t i = 0; i < r.size(); ++i) {
                const std::uint64_t d = std::uint64_t{r[i]} - (i < m.size() ? m[i] : 0) - borrow;
                r[i] = static_cast<std::uint32_t>(d);
                borrow = (d >> 32) & 1u;
            }
            Trim(r);
            q[bit / 32] |= 1u << (bit % 32);
        }
    }
    if (quotient != nullptr) {
        Trim(q);
        *quotient = q;
    }
    return r;
}

inline Words Mod(const Words &a, const Words &m) { return DivMod(a, m); }

inline Words PowMod(const Words &base, const Words &e, const Words &m) {
    Words r{1};
    const Words b = Mod(base, m);
    for (std::size_t bit = BitLength(e); bit-- > 0;) {
        r = Mod(Mul(r, r), m);
        if (Bit(e, bit)) r = Mod(Mul(r, b), m);
    }
    return Mod(r, m);
}

inline Words Gcd(Words a, Words b) {
    while (BitLength(b) != 0) {
        Words t = Mod(a, b);
        a = std::move(b);
        b = std::move(t);
    }
    return a;
}

// a^-1 mod m for gcd(a, m) = 1, by the extended Euclidean algorithm with
// the coefficients kept modulo m.
inline Words ModInverse(const Words &a, const Words &m) {
    Words r0 = m, r1 = Mod(a, m), t0, t1{1};
    while (BitLength(r1) != 0) {
        Words q;
        Words r2 = DivMod(r0, r1, &q);
        const Words qt = Mod(Mul(q, t1), m);
        Words t2 = Compare(t0, qt) >= 0 ? Sub(t0, qt) : Sub(Add(t0, m), qt);
        r0 = std::move(r1), r1 = std::move(r2);
        t0 = std::move(t1), t1 = std::move(t2);
    }
    return t0;
}

// The byte-string forms.
inline Bytes Mod(const Bytes &a, const Bytes &m) {
    return ToBytes(Mod(FromBytes(a), FromBytes(m)));
}

// x R mod m for the Montgomery radix R = 2^(32 W) of the exponentiation
// width W (8, 16, 32 or 64 words) that holds m; x = 1 gives R mod m itself.
inline Bytes MontgomeryForm(const Bytes &x, const Bytes &m) {
    const std::size_t words = (BitLength(FromBytes(m)) + 31) / 32;
    std::size_t width = 8;
    while (width < words) width *= 2;
    Bytes shifted = x;
    shifted.insert(shifted.end(), 4 * width, 0);
    return Mod(shifted, m);
}

}  // namespace num

}  // namespace xqtest

#endif  // XQ32_TESTS_STACKSCAN_SECRETS_H
