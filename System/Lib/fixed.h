// C_fixed: a signed 16.16 fixed-point value (65536 = 1.0). All arithmetic wraps in 32 bits.
#pragma once

#include <cstdint>

class C_fixed {
public:
    C_fixed() : value_(0) {}
    explicit C_fixed(int32_t n) : value_(int32_t(uint32_t(n) << 16)) {}

    static C_fixed FromRaw(int32_t raw)
    {
        C_fixed f;
        f.value_ = raw;
        return f;
    }
    // n / 100 to the nearest 1/65536: (n x 41943 + 32) >> 6, as 41943 / 64 = 655.36.
    static C_fixed FromHundredths(int32_t n)
    {
        return FromRaw(int32_t(uint32_t(n) * 41943u + 32u) >> 6);
    }

    int32_t Raw() const { return value_; }

    C_fixed Add(C_fixed other) const { return FromRaw(int32_t(uint32_t(value_) + uint32_t(other.value_))); }
    C_fixed Sub(C_fixed other) const { return FromRaw(int32_t(uint32_t(value_) - uint32_t(other.value_))); }
    void AddAssign(C_fixed other) { *this = Add(other); }
    void SubAssign(C_fixed other) { *this = Sub(other); }
    // The 64-bit product shifted right by 16, low 32 bits kept.
    C_fixed Mul(C_fixed other) const { return FromRaw(int32_t(uint64_t(int64_t(value_) * other.value_ >> 16))); }
    void MulAssign(C_fixed other) { *this = Mul(other); }
    // (this << 16) / other in 64 bits, low 32 bits kept; callers never divide by zero.
    C_fixed Div(C_fixed other) const
    {
        return FromRaw(int32_t(uint64_t(int64_t(uint64_t(int64_t(value_)) << 16) / other.value_)));
    }
    // n taken modulo 256; 32 and more give 0.
    C_fixed ShiftLeft(uint32_t n) const
    {
        n &= 0xFF;
        return FromRaw(n < 32 ? int32_t(uint32_t(value_) << n) : 0);
    }

private:
    int32_t value_;
};
