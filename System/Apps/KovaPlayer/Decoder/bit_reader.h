// S_bit_reader: the stream of one compressed chunk, most significant bit first. It never fails:
// past the end of the chunk it delivers zero bits, and nothing is read outside the chunk.
#pragma once

#include <cstdint>

struct S_bit_reader {
    uint32_t cache;        // next bits, MSB first
    int32_t position;      // bits of the cache already consumed (0-7 after Refill)
    const uint8_t *start;
    const uint8_t *next;   // next byte to shift in
    const uint8_t *end;
    int32_t overrun;       // zero bytes shifted in past the end

    void Init(const uint8_t *data, int32_t length)
    {
        cache = 0;
        position = 32;
        start = next = data;
        end = data + (length > 0 ? length : 0);
        overrun = 0;
        Refill();
    }

    void Refill()
    {
        while (position >= 8) {
            cache <<= 8;
            if (next < end)
                cache |= *next++;
            else
                ++overrun;
            position -= 8;
        }
    }

    // n from 1 to 25.
    uint32_t Peek(int32_t n) const { return (cache << position) >> (32 - n); }
    // The next 32 bits (start-code comparisons).
    uint32_t Peek32() const
    {
        uint32_t v = cache << position;
        if (position && next < end)
            v |= uint32_t(*next) >> (8 - position);
        return v;
    }
    void Skip(int32_t n)
    {
        position += n;
        Refill();
    }
    // Skips more than 25 bits as well.
    void SkipLong(int32_t n)
    {
        while (n > 24) {
            Skip(24);
            n -= 24;
        }
        Skip(n);
    }
    uint32_t Read(int32_t n)
    {
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    bool ReadBit() { return Read(1) != 0; }
    // One bit, then on to the next multiple of 8: a reader on a byte boundary moves a whole byte.
    void SkipToNextByte() { Skip(8 - int32_t(BitsConsumed() & 7)); }
    // Rounds the position up to a byte boundary; an aligned reader does not move.
    void ByteAlign() { Skip(int32_t(-BitsConsumed() & 7)); }
    // In 64 bits: a chunk of 256 MiB or more has more bits than 32 bits count.
    int64_t BitsConsumed() const { return (int64_t(next - start) + overrun) * 8 - 32 + position; }
    int64_t BitsInChunk() const { return int64_t(end - start) * 8; }
    bool AtEnd() const { return BitsConsumed() >= BitsInChunk(); }
};

// Readers of the variable-length codes that are not transform coefficients.
int32_t ReadMotionCode(S_bit_reader &r, int32_t r_size);
// Packed vector: y x 65536 + (x AND 0xFFFF), half-pel units.
uint32_t ReadMotionVector(S_bit_reader &r, int32_t fcode, uint32_t predictor);
int32_t ReadMcbpcIntra(S_bit_reader &r);   // mb_type + 16 x cbpc, or -1
int32_t ReadMcbpcInter(S_bit_reader &r);
int32_t ReadCbpy(S_bit_reader &r);         // 0-15 or -1
int32_t ReadDcSizeLuma(S_bit_reader &r);
int32_t ReadDcSizeChroma(S_bit_reader &r);
int32_t ReadDcDifferential(S_bit_reader &r, int32_t size);
void ReadQuantMatrix(S_bit_reader &r, uint8_t *matrix);
void ReadDquant(S_bit_reader &r, int32_t &quantiser);

inline uint32_t PackVector(int32_t x, int32_t y) { return uint32_t(y) << 16 | (uint32_t(x) & 0xFFFF); }
inline int32_t VectorX(uint32_t v) { return int16_t(v & 0xFFFF); }
inline int32_t VectorY(uint32_t v) { return int16_t(v >> 16); }
