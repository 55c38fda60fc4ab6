/*
 * Computes reference results for 8x8 pixel blocks: two inverse DCTs, a DC-only add, and
 * half-sample put, average and copy. Intermediate sums use wrapping unsigned 32-bit arithmetic,
 * with Asr for signed shifts, so overflow wraps instead of being undefined. Transform first runs
 * ColumnPass over the chosen columns and writes the 16-bit results back into the block. It then
 * sends each row through a row pass and adds the optional prediction, clamping to 0..255. The
 * block is therefore left column-transformed.
 */
#include "block_model.h"

namespace model {
namespace {

// 32-bit values that wrap like the processor's registers.
typedef uint32_t u32;
// Reinterprets the wrapped value as signed so the shift sign-extends, e.g. Asr(0xFFFFFF00, 8) is
// -1.
inline int32_t Asr(u32 v, int n) { return int32_t(v) >> n; }
inline u32 U(int32_t v) { return u32(v); }

const u32 W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;

uint8_t Clamp(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Keeps only the low 16 bits, so 0x18000 becomes -32768.
int16_t Trunc16(u32 v) { return int16_t(uint16_t(v)); }

void ColumnPass(int16_t *block, int column)
{
    int16_t *c = block + column;
    int32_t v[8];
    for (int k = 0; k < 8; ++k)
        v[k] = c[8 * k];
    // Picks a shortcut when the tail of the column is zero; every path scales by the same factor
    // of 8.
    bool rest_zero = true;
    for (int k = 2; k < 8; ++k)
        rest_zero = rest_zero && v[k] == 0;
    if (rest_zero && v[1] == 0) {
        if (v[0] == 0)
            return;
        for (int k = 0; k < 8; ++k)
            c[8 * k] = Trunc16(U(v[0]) * 8);
        return;
    }
    if (rest_zero) {
        // Only v[0] and v[1] are nonzero, so output k and 7-k share s and differ only in the sign
        // of the weighted c1 term.
        u32 s = U(v[0]) * 2048 + 128, c1 = U(v[1]);
        const u32 w[4] = {W1, W3, W5, W7};
        for (int k = 0; k < 4; ++k) {
            c[8 * k] = Trunc16(U(Asr(s + w[k] * c1, 8)));
            c[8 * (7 - k)] = Trunc16(U(Asr(s - w[k] * c1, 8)));
        }
        return;
    }
    u32 c0 = U(v[0]), c1 = U(v[1]), c2 = U(v[2]), c3 = U(v[3]), c4 = U(v[4]), c5 = U(v[5]),
        c6 = U(v[6]), c7 = U(v[7]);
    u32 s0 = c0 * 2048 + 128, s1 = c4 * 2048;
    u32 t = W7 * (c1 + c7), a = t + 2276 * c1, b = t - 3406 * c7;
    u32 u = W3 * (c5 + c3), cc = u - 799 * c5, d = u - 4017 * c3;
    u32 e = s0 + s1, f = s0 - s1, g = W6 * (c2 + c6), h = g - 3784 * c6, k = g + 1568 * c2;
    u32 p = a + cc, q = a - cc, x = b + d, w = b - d;
    u32 m0 = e + k, m3 = e - k, m1 = f + h, m2 = f - h;
    u32 y1 = U(Asr(181 * (q + w) + 128, 8)), y2 = U(Asr(181 * (q - w) + 128, 8));
    // Mirror pairs j and 7-j are the sum and difference of the even part m and the odd part.
    const u32 out[8] = {m0 + p, m1 + y1, m2 + y2, m3 + x, m3 - x, m2 - y2, m1 - y1, m0 - p};
    for (int j = 0; j < 8; ++j)
        c[8 * j] = Trunc16(U(Asr(out[j], 8)));
}

void Output(const int32_t *values, uint8_t *destination, const uint8_t *prediction)
{
    for (int x = 0; x < 8; ++x)
        destination[x] = Clamp(values[x] + (prediction ? prediction[x] : 0));
}

void RowSparse(const int16_t *r, int32_t *out)
{
    // Entries 4..7 of the row are never read on this path.
    if (r[1] == 0 && r[2] == 0 && r[3] == 0) {
        for (int x = 0; x < 8; ++x)
            out[x] = Asr(U(r[0]) + 32, 6);
        return;
    }
    u32 r0 = U(r[0]), r1 = U(r[1]), r2 = U(r[2]), r3 = U(r[3]);
    // The scale 256 and offset 8192 make the >>14 below match the shortcut: (r0*256+8192)>>14
    // equals (r0+32)>>6.
    u32 s0 = r0 * 256 + 8192;
    u32 a = U(Asr(W1 * r1 + 4, 3)), b = U(Asr(W7 * r1 + 4, 3)), c = U(Asr(W3 * r3 + 4, 3));
    u32 d = U(Asr(4 - W5 * r3, 3)), h = U(Asr(W6 * r2 + 4, 3)), k = U(Asr(W2 * r2 + 4, 3));
    u32 p = a + c, q = a - c, x = b + d, w = b - d;
    u32 m0 = s0 + k, m3 = s0 - k, m1 = s0 + h, m2 = s0 - h;
    u32 y1 = U(Asr(181 * (q + w) + 128, 8)), y2 = U(Asr(181 * (q - w) + 128, 8));
    const u32 v[8] = {m0 + p, m1 + y1, m2 + y2, m3 + x, m3 - x, m2 - y2, m1 - y1, m0 - p};
    for (int j = 0; j < 8; ++j)
        out[j] = Asr(v[j], 14);
}

void RowFull(const int16_t *r, int32_t *out)
{
    bool zero = true;
    for (int k = 1; k < 8; ++k)
        zero = zero && r[k] == 0;
    if (zero) {
        for (int x = 0; x < 8; ++x)
            out[x] = Asr(U(r[0]) + 32, 6);
        return;
    }
    u32 r0 = U(r[0]), r1 = U(r[1]), r2 = U(r[2]), r3 = U(r[3]), r4 = U(r[4]), r5 = U(r[5]),
        r6 = U(r[6]), r7 = U(r[7]);
    // (r0+32)*2048 >>17 also gives (r0+32)>>6, so a row with only a DC value yields the same
    // result from both branches.
    u32 s0 = (r0 + 32) * 2048, s1 = r4 * 2048;
    u32 t = W7 * (r1 + r7), a = t + 2276 * r1, b = t - 3406 * r7;
    u32 u = W3 * (r5 + r3), c = u - 799 * r5, d = u - 4017 * r3;
    u32 e = s0 + s1, f = s0 - s1, g = W6 * (r2 + r6), h = g - 3784 * r6, k = g + 1568 * r2;
    u32 p = a + c, q = a - c, x = b + d, w = b - d;
    u32 m0 = e + k, m3 = e - k, m1 = f + h, m2 = f - h;
    // q+w is first shifted by 3 with rounding, then multiplied by 181 and shifted by 5: eight bits
    // in total, as in ColumnPass.
    u32 y1 = U(Asr(181 * U(Asr(q + w + 4, 3)) + 16, 5));
    u32 y2 = U(Asr(181 * U(Asr(q - w + 4, 3)) + 16, 5));
    const u32 v[8] = {m0 + p, m1 + y1, m2 + y2, m3 + x, m3 - x, m2 - y2, m1 - y1, m0 - p};
    for (int j = 0; j < 8; ++j)
        out[j] = Asr(v[j], 17);
}

// The column pass on the first columns, then every row through row_pass and onto the prediction.
void Transform(int16_t *block, uint8_t *destination, int32_t stride, const uint8_t *prediction, int columns,
               void (*row_pass)(const int16_t *, int32_t *))
{
    // Every column must finish before any row is read, because the row pass reads the column
    // results stored in block.
    for (int c = 0; c < columns; ++c)
        ColumnPass(block, c);
    for (int y = 0; y < 8; ++y) {
        int32_t out[8];
        row_pass(block + 8 * y, out);
        Output(out, destination + y * stride, prediction ? prediction + 8 * y : nullptr);
    }
}

}    // namespace

void IdctSparse(int16_t *block, uint8_t *destination, int32_t stride, const uint8_t *prediction)
{
    // Only four columns are transformed, matching RowSparse, which reads four values per row.
    Transform(block, destination, stride, prediction, 4, RowSparse);
}

void IdctFull(int16_t *block, uint8_t *destination, int32_t stride, const uint8_t *prediction)
{
    Transform(block, destination, stride, prediction, 8, RowFull);
}

void AddDc(int32_t value, uint8_t *destination, int32_t stride, const uint8_t *prediction)
{
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            destination[y * stride + x] = Clamp(prediction[8 * y + x] + value);
}

void Put(int kind, int rounding, const uint8_t *s, uint8_t *d, int32_t ss, int32_t ds)
{
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Kinds 1 to 3 read one sample to the right and/or below, so the source can span up to
            // 9 by 9.
            const uint8_t *p = s + y * ss + x;
            int v;
            switch (kind) {
            case 0: v = p[0]; break;
            // Subtracting rounding makes ties round down: p0=3 and p1=4 give 4 with rounding 0 and
            // 3 with rounding 1.
            case 1: v = (p[0] + p[1] + 1 - rounding) >> 1; break;
            case 2: v = (p[0] + p[ss] + 1 - rounding) >> 1; break;
            default: v = (p[0] + p[1] + p[ss] + p[ss + 1] + 2 - rounding) >> 2; break;
            }
            d[y * ds + x] = uint8_t(v);
        }
    }
}

void Average(int kind, const uint8_t *s, uint8_t *t, int32_t ss)
{
    uint8_t q[64];
    // q is always made with rounding 0; the 8x8 temporary then holds the mean of itself and q,
    // rounded up.
    Put(kind, 0, s, q, ss, 8);
    for (int i = 0; i < 64; ++i)
        t[i] = uint8_t((t[i] + q[i] + 1) >> 1);
}

void Copy(int size, const uint8_t *s, uint8_t *d, int32_t ss, int32_t ds)
{
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            d[y * ds + x] = s[y * ss + x];
}

}    // namespace model
