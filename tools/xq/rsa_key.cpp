#include "rsa_key.h"

#include "bignum/bignum.h"
#include "failure.h"

namespace xqcli {

namespace {

using xq::BigNum;

// The working numbers of one check or completion, wiped on every way out.
struct Work {
    BigNum n, e, d, p, q, dp, dq, qinv;
    BigNum p1, q1, lambda, t, u, v;
    Work() = default;
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;
    ~Work() { Wipe(this, sizeof *this); }
};

[[noreturn]] void Fail(const std::string &source, const std::string &sentence) {
    FailData(source + ": " + sentence);
}

[[noreturn]] void Disagree(const std::string &source, const std::string &what) {
    Fail(source, "the key's numbers do not agree: " + what);
}

// Loads `value` (at most 256 bytes, checked by the callers).
void Load(BigNum &x, const SecretBytes &value) {
    if (value.size() == 0)
        xq::BnZero(&x);
    else
        xq::BnFromBytes(&x, value.data(), value.size32());
}

SecretBytes Store(const BigNum &x) {
    std::uint8_t bytes[xq::kBnBytes];
    xq::BnToBytes(bytes, &x, xq::kBnBytes);
    SecretBytes value = Significant(bytes);
    Wipe(bytes, sizeof bytes);
    return value;
}

void CheckWidth(const SecretBytes &value, const std::string &source) {
    if (value.size() > xq::kBnBytes)
        Fail(source, "a number of the key is longer than 2048 bits, the most the key records hold");
}

// p - 1, q - 1 and lambda = lcm(p - 1, q - 1), once p and q are at least 3.
void LoadPrimes(Work &w, const RsaKey &key, const std::string &source) {
    for (const SecretBytes *value : {&key.p, &key.q}) CheckWidth(*value, source);
    Load(w.p, key.p);
    Load(w.q, key.q);
    if (xq::BnLessWord(&w.p, 3) || xq::BnLessWord(&w.q, 3))
        Disagree(source, "a prime is below 3");
    if (xq::BnEqual(&w.p, &w.q)) Disagree(source, "the two primes are equal");
    xq::BnSubWord(&w.p, 1, &w.p1);
    xq::BnSubWord(&w.q, 1, &w.q1);
    xq::BnLcm(&w.p1, &w.q1, &w.lambda);
}

}  // namespace

SecretBytes Significant(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && bytes[0] == 0) bytes = bytes.subspan(1);
    return SecretBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::uint32_t BitLength(const SecretBytes &number) {
    if (number.size() == 0) return 0;
    std::uint32_t bits = 8 * number.size32();
    for (std::uint8_t top = number.value()[0]; (top & 0x80) == 0; top = static_cast<std::uint8_t>(top << 1))
        --bits;
    return bits;
}

void CompleteRsaKey(RsaKey &key, const std::string &source) {
    Work w;
    LoadPrimes(w, key, source);
    for (const SecretBytes *value : {&key.d, &key.dp, &key.dq, &key.qinv}) CheckWidth(*value, source);

    if (key.n.size() == 0) {
        if (BitLength(key.p) + BitLength(key.q) > xq::kBnBits)
            Fail(source, "the primes are too long for a modulus of at most 2048 bits");
        xq::BnMul(&w.p, &w.q, &w.n);
        key.n = Store(w.n);
    }

    if (key.d.size() == 0) {
        // d = dp mod (p - 1) and d = dq mod (q - 1): with g = gcd(p - 1, q - 1)
        // a solution exists when dp = dq mod g, and is unique modulo lambda:
        // d = dp + (p - 1) t with t = ((dq - dp) / g) ((p - 1) / g)^-1
        // mod ((q - 1) / g).
        Load(w.dp, key.dp);
        Load(w.dq, key.dq);
        xq::BnMod(&w.dp, &w.q1, &w.t);
        xq::BnMod(&w.dq, &w.q1, &w.u);
        xq::BnSub(&w.u, &w.t, &w.t);  // dq - dp modulo q - 1, below 2^1024 in size
        if (xq::BnIsNegative(&w.t)) xq::BnAddTo(&w.t, &w.q1);
        xq::BnGcd(&w.p1, &w.q1, &w.v);
        xq::BnMod(&w.t, &w.v, &w.u);
        if (!xq::BnIsZero(&w.u))
            Disagree(source, "no private exponent gives both exponent1 and exponent2");
        xq::BnDiv(&w.t, &w.v);                // (dq - dp) / g
        xq::BnDiv(&w.q1, &w.v, &w.u);         // (q - 1) / g
        xq::BnDiv(&w.p1, &w.v, &w.v);         // (p - 1) / g
        xq::BnModInverse(&w.v, &w.u, &w.v);   // modulo 1 this gives 0, as t must be
        xq::BnMulMod(&w.t, &w.v, &w.u, &w.t);
        xq::BnMul(&w.p1, &w.t, &w.d);
        xq::BnAddTo(&w.d, &w.dp);
        xq::BnMod(&w.d, &w.lambda);
        key.d = Store(w.d);
    }
    Load(w.d, key.d);

    if (key.dp.size() == 0) key.dp = Store(*xq::BnMod(&w.d, &w.p1, &w.t));
    if (key.dq.size() == 0) key.dq = Store(*xq::BnMod(&w.d, &w.q1, &w.t));

    if (key.e.size() == 0) {
        xq::BnMod(&w.d, &w.lambda, &w.t);
        xq::BnModInverse(&w.t, &w.lambda, &w.e);
        xq::BnMulMod(&w.e, &w.t, &w.lambda, &w.u);
        if (!xq::BnEqualWord(&w.u, 1))
            Disagree(source, "the private exponent has no inverse modulo lcm(p - 1, q - 1)");
        key.e = Store(w.e);
    }
}

void CheckRsaKey(const RsaKey &key, const std::string &source) {
    Work w;
    for (const SecretBytes *value : {&key.n, &key.e}) CheckWidth(*value, source);
    Load(w.n, key.n);
    Load(w.e, key.e);
    if (xq::BnIsZero(&w.n)) Fail(source, "the modulus is 0");
    if (xq::BnIsZero(&w.e)) Fail(source, "the public exponent is 0");
    if (xq::BnGreaterEq(&w.e, &w.n)) Fail(source, "the public exponent is not below the modulus");
    if (!key.isPrivate) return;

    LoadPrimes(w, key, source);
    for (const SecretBytes *value : {&key.d, &key.dp, &key.dq, &key.qinv}) CheckWidth(*value, source);
    Load(w.d, key.d);
    Load(w.dp, key.dp);
    Load(w.dq, key.dq);
    Load(w.qinv, key.qinv);
    // n = p q, tested by division so that no product can wrap.
    xq::BnMod(&w.n, &w.p, &w.t);
    xq::BnDiv(&w.n, &w.p, &w.u);
    if (!xq::BnIsZero(&w.t) || xq::BnNotEqual(&w.u, &w.q)) Disagree(source, "n is not p * q");
    if (xq::BnGreaterEq(&w.d, &w.n)) Disagree(source, "the private exponent is not below n");
    xq::BnMulMod(&w.d, &w.e, &w.lambda, &w.t);
    if (!xq::BnEqualWord(&w.t, 1))
        Disagree(source, "d e is not 1 modulo lcm(p - 1, q - 1)");
    xq::BnMod(&w.d, &w.p1, &w.t);
    if (xq::BnNotEqual(&w.t, &w.dp)) Disagree(source, "exponent1 is not d mod (p - 1)");
    xq::BnMod(&w.d, &w.q1, &w.t);
    if (xq::BnNotEqual(&w.t, &w.dq)) Disagree(source, "exponent2 is not d mod (q - 1)");
    xq::BnMulMod(&w.qinv, &w.q, &w.p, &w.t);
    if (xq::BnGreaterEq(&w.qinv, &w.p) || !xq::BnEqualWord(&w.t, 1))
        Disagree(source, "the coefficient is not q^-1 mod p");
}

}  // namespace xqcli
