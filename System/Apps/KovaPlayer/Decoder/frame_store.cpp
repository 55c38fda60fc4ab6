#include "frame_store.h"

#include <cstdlib>
#include <cstring>

#include "arm_emitter.h"
#include "arm_wireless_mmx.h"
#include "bit_reader.h"

namespace {

// Frame-store table slot of each assembled routine.
const struct {
    uint8_t slot;
    uint8_t entry;
} ROUTINE_SLOTS[] = {
    {ROUTINE_AVERAGE + 0, ENTRY_AVERAGE_FULL}, {ROUTINE_AVERAGE + 1, ENTRY_AVERAGE_H},
    {ROUTINE_AVERAGE + 2, ENTRY_AVERAGE_V}, {ROUTINE_AVERAGE + 3, ENTRY_AVERAGE_D},
    {ROUTINE_PUT_ROUNDING0 + 0, ENTRY_PUT_FULL}, {ROUTINE_PUT_ROUNDING1 + 0, ENTRY_PUT_FULL},
    {ROUTINE_PUT_ROUNDING0 + 1, ENTRY_PUT_H0}, {ROUTINE_PUT_ROUNDING1 + 1, ENTRY_PUT_H1},
    {ROUTINE_PUT_ROUNDING0 + 2, ENTRY_PUT_V0}, {ROUTINE_PUT_ROUNDING1 + 2, ENTRY_PUT_V1},
    {ROUTINE_PUT_ROUNDING0 + 3, ENTRY_PUT_D0}, {ROUTINE_PUT_ROUNDING1 + 3, ENTRY_PUT_D1},
    {ROUTINE_COPY8, ENTRY_COPY8}, {ROUTINE_COPY16, ENTRY_COPY16},
    {ROUTINE_IDCT_SPARSE, ENTRY_IDCT_SPARSE}, {ROUTINE_IDCT_FULL, ENTRY_IDCT_FULL},
};

}    // namespace

namespace {

// Four samples (a little-endian word) plus n in 0..255 on each, saturated at 255: the low seven
// bits of each byte add without reaching the next byte, and the carry out of bit 7 marks the bytes
// that saturate.
inline uint32_t AddSaturated(uint32_t p, uint32_t n)
{
    uint32_t low = (p & 0x7F7F7F7Fu) + (n & 0x7F7F7F7Fu);
    uint32_t sum = low ^ ((p ^ n) & 0x80808080u);
    uint32_t carry = ((p & n) | ((p | n) & low)) & 0x80808080u;
    return sum | ((carry >> 7) * 0xFFu);
}

// The same for n in 0..127 on each byte (its bytes' top bits clear), shorter.
inline uint32_t AddSaturatedSmall(uint32_t p, uint32_t n)
{
    uint32_t low = (p & 0x7F7F7F7Fu) + n;
    uint32_t top = p & 0x80808080u;
    return (low ^ top) | (((top & low) >> 7) * 0xFFu);
}

inline uint32_t LoadWord(const uint8_t *p)
{
    uint32_t w;
    memcpy(&w, __builtin_assume_aligned(p, 4), 4);
    return w;
}

inline void StoreWord(uint8_t *p, uint32_t w) { memcpy(__builtin_assume_aligned(p, 4), &w, 4); }

// The 8 rows, a word at a time; flip (all ones) turns the add into a subtraction saturated at 0.
template <uint32_t (*ADD)(uint32_t, uint32_t)>
void AddToRows(uint32_t n, uint32_t flip, uint8_t *destination, int32_t stride, const uint8_t *prediction)
{
    for (int32_t y = 0; y < 8; ++y, destination += stride, prediction += 8) {
        StoreWord(destination, ADD(LoadWord(prediction) ^ flip, n) ^ flip);
        StoreWord(destination + 4, ADD(LoadWord(prediction + 4) ^ flip, n) ^ flip);
    }
}

}    // namespace

// Word by word: the prediction rows are 8-byte aligned (the temporary block), the destination rows
// word-aligned. A negative value subtracts with saturation at 0, as the complement of a saturated
// add; beyond +-255 every sample saturates.
void AddDcToBlock(int32_t value, uint8_t *destination, int32_t stride, const uint8_t *prediction)
{
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    uint32_t n = (magnitude > 255 ? 255u : magnitude) * 0x01010101u;
    uint32_t flip = value < 0 ? 0xFFFFFFFFu : 0;
    if (magnitude < 128)
        AddToRows<AddSaturatedSmall>(n, flip, destination, stride, prediction);
    else
        AddToRows<AddSaturated>(n, flip, destination, stride, prediction);
}

bool S_frame_store::Init(int32_t w, int32_t h)
{
    memset(this, 0, sizeof *this);
    routines[ROUTINE_DC_ADD] = reinterpret_cast<void *>(&AddDcToBlock);
    bool wmmx = IsWirelessMmxPresent();
    emitter = CreateArmEmitter();
    GenerateMcRoutines(emitter);
    GenerateIdctRoutines(emitter, wmmx);
    routines_ready = emitter->Assemble();
    if (routines_ready) {
        for (const auto &s : ROUTINE_SLOTS) {
            routines[s.slot] = emitter->GetEntryPoint(s.entry);
            if (!routines[s.slot])
                routines_ready = false;
        }
        if (wmmx) {
            routines[ROUTINE_DC_ADD] = emitter->GetEntryPoint(ENTRY_DC_ADD_WMMX);
            if (!routines[ROUTINE_DC_ADD])
                routines_ready = false;
        }
    }
    width = w;
    height = h;
    mb_width = (w + 15) / 16;
    mb_height = (h + 15) / 16;
    luma_stride = ((w + 15) & ~15) + 64;
    padded_height = ((h + 15) & ~15) + 64;
    luma_size = luma_stride * padded_height;
    chroma_stride = luma_stride / 2;
    frame_size = luma_size * 3 / 2;
    target_previous_number = -1;
    SelectRounding(0);
    return routines_ready;
}

void S_frame_store::Release()
{
    for (int32_t i = buffers_allocated; i-- > 0;) {
        free(buffers[i].raw);
        buffers[i].raw = buffers[i].start = nullptr;
    }
    buffers_allocated = 0;
    delete emitter;
    emitter = nullptr;
}

bool S_frame_store::AllocateFrames(int32_t n)
{
    if (n > 3)
        return false;
    while (buffers_allocated < n) {
        // The 32 spare bytes also cover the last words that the unaligned loads touch.
        uint8_t *raw = static_cast<uint8_t *>(malloc(size_t(frame_size) + 32));
        if (!raw)
            return false;
        S_frame_buffer &b = buffers[buffers_allocated++];
        b.raw = raw;
        b.start = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(raw) + 31) & ~uintptr_t(31));
        // Zeroed so that a prediction from a never-written reference reads defined samples.
        memset(b.start, 0, size_t(frame_size));
        b.number = -1;
        b.extended = 0;
    }
    return true;
}

void S_frame_store::SelectFrames(int32_t number, int32_t target, int32_t a, int32_t b)
{
    S_frame_buffer &t = buffers[target];
    target_previous_number = t.number;
    t.number = number;
    t.extended = 0;
    current = t.start;
    const int32_t refs[2] = {a, b};
    uint8_t **starts[2] = {&reference_a, &reference_b};
    for (int32_t i = 0; i < 2; ++i) {
        *starts[i] = nullptr;
        if (refs[i] < 0)
            continue;
        S_frame_buffer &r = buffers[refs[i]];
        if (!r.extended) {
            ExtendFrameEdges(refs[i]);
            r.extended = 1;
        }
        *starts[i] = r.start;
    }
}

void S_frame_store::GetPicture(int32_t buffer, uint8_t **y, uint8_t **u, uint8_t **v) const
{
    uint8_t *s = buffers[buffer].start;
    *y = s + 32 * luma_stride + 32;
    *u = s + luma_size + 16 * chroma_stride + 16;
    *v = *u + luma_size / 4;
}

void S_frame_store::SetMacroblock(int32_t x, int32_t y)
{
    int32_t luma = (16 * y + 32) * luma_stride + 16 * x + 32;
    int32_t chroma = luma_size + (8 * y + 16) * chroma_stride + 8 * x + 16;
    block_offset[0] = luma;
    block_offset[1] = luma + 8;
    block_offset[2] = luma + 8 * luma_stride;
    block_offset[3] = luma + 8 * luma_stride + 8;
    block_offset[4] = chroma;
    block_offset[5] = chroma + luma_size / 4;
    column = x;
    row = y;
}

// The source of a prediction. Vectors may point anywhere outside the picture (unrestricted
// vectors): a source that lies wholly beyond an edge reads the same samples as one just beyond
// it, since the margins repeat the edges; so it is moved there and stays inside the buffer.
// Inline for the common case; the rest is FarSource.
inline const uint8_t *S_frame_store::Source(const uint8_t *reference, int32_t block, uint32_t vector,
                                            int32_t *half) const
{
    int32_t vx = VectorX(vector), vy = VectorY(vector);
    *half = (vx & 1) + 2 * (vy & 1);
    // Up to 12 samples away every source lies within the margins (16 samples for chroma).
    if (uint32_t((vx >> 1) + 12) <= 24 && uint32_t((vy >> 1) + 12) <= 24)
        return reference + block_offset[block] + StrideOf(block) * (vy >> 1) + (vx >> 1);
    return FarSource(reference, block, vx, vy);
}

const uint8_t *S_frame_store::FarSource(const uint8_t *reference, int32_t block, int32_t vx, int32_t vy) const
{
    int32_t stride = StrideOf(block);
    int32_t luma = block < 4, size = luma ? 16 : 8;
    // Top-left sample of the source in the plane, and the decoded area (whole macroblocks).
    int32_t x = column * size + (luma ? 8 * (block & 1) : 0) + (vx >> 1);
    int32_t y = row * size + (luma ? 4 * (block & 2) : 0) + (vy >> 1);
    int32_t w = mb_width * size, h = mb_height * size;
    // 9 columns and rows are read (half samples): from -9 or from w on, all are margin.
    if (uint32_t(x + 9) <= uint32_t(w + 9) && uint32_t(y + 9) <= uint32_t(h + 9))
        return reference + block_offset[block] + stride * (vy >> 1) + (vx >> 1);
    x = x < -9 ? -9 : x > w ? w : x;
    y = y < -9 ? -9 : y > h ? h : y;
    int32_t margin = luma ? 32 : 16;
    int32_t plane = luma ? 0 : luma_size + (block - 4) * (luma_size / 4);
    return reference + plane + (y + margin) * stride + x + margin;
}

void S_frame_store::Residual(uint8_t *destination, int32_t stride, int16_t *f, int32_t extent, uint32_t columns)
{
    if (extent == 1) {
        int32_t d = (f[0] + 4) >> 3;
        if (d)
            reinterpret_cast<t_dc_routine>(routines[ROUTINE_DC_ADD])(d, destination, stride, temp_block);
        else
            Call(ROUTINE_COPY8, temp_block, destination, 8, stride);
        return;
    }
    bool sparse = (columns & 0xF0) == 0;
    reinterpret_cast<t_idct_routine>(routines[sparse ? ROUTINE_IDCT_SPARSE : ROUTINE_IDCT_FULL])(
        f, destination, stride, temp_block, columns);
}

void S_frame_store::ReconstructBlock(int32_t block, int16_t *f, int32_t extent, uint32_t columns, bool b_vop)
{
    int32_t stride = StrideOf(block);
    uint8_t *destination = current + block_offset[block];
    int32_t half_a = 0, half_b = 0;
    const uint8_t *source_a = use_a ? Source(reference_a, block, vectors_a[block], &half_a) : nullptr;
    if (!b_vop) {
        if (extent == 0) {
            if (source_a)
                Call(put_group + half_a, source_a, destination, stride, stride);
            return;
        }
        if (source_a)
            Call(put_group + half_a, source_a, temp_block, stride, 8);
        Residual(destination, stride, f, extent, columns);
        return;
    }
    const uint8_t *source_b = use_b ? Source(reference_b, block, vectors_b[block], &half_b) : nullptr;
    if (extent > 0) {
        if (source_a)
            Call(ROUTINE_PUT_ROUNDING0 + half_a, source_a, temp_block, stride, 8);
        if (source_b)
            Call((use_a ? ROUTINE_AVERAGE : ROUTINE_PUT_ROUNDING0) + half_b, source_b, temp_block,
                 stride, 8);
        Residual(destination, stride, f, extent, columns);
        return;
    }
    if (use_a && use_b) {
        if (source_a)
            Call(ROUTINE_PUT_ROUNDING0 + half_a, source_a, temp_block, stride, 8);
        if (source_b) {
            Call(ROUTINE_AVERAGE + half_b, source_b, temp_block, stride, 8);
            Call(ROUTINE_COPY8, temp_block, destination, 8, stride);
        }
        return;
    }
    const uint8_t *source = use_a ? source_a : source_b;
    int32_t half = use_a ? half_a : half_b;
    if (source)
        Call(ROUTINE_PUT_ROUNDING0 + half, source, destination, stride, stride);
}

void S_frame_store::ReconstructIntraBlock(int32_t block, int16_t *f, uint32_t columns)
{
    bool full = (columns & 0xF0) != 0;
    reinterpret_cast<t_idct_routine>(routines[full ? ROUTINE_IDCT_FULL : ROUTINE_IDCT_SPARSE])(
        f, current + block_offset[block], StrideOf(block), nullptr, columns);
}

void S_frame_store::CopyMacroblock(int32_t x, int32_t y, const uint8_t *from)
{
    SetMacroblock(x, y);
    Call(ROUTINE_COPY16, from + block_offset[0], current + block_offset[0], luma_stride, luma_stride);
    for (int32_t b = 4; b < 6; ++b)
        Call(ROUTINE_COPY8, from + block_offset[b], current + block_offset[b], chroma_stride,
             chroma_stride);
}

namespace {

// n bytes (a multiple of 8) at p (8-byte aligned) set to value, by word stores in line: for the
// 16 and 32 bytes of a margin a call of memset costs several times more.
inline void FillMargin(uint8_t *p, uint8_t value, int32_t n)
{
    uint32_t v = value * 0x01010101u;
    uint32_t *w = static_cast<uint32_t *>(__builtin_assume_aligned(p, 8));
    for (int32_t i = 0; i < n / 4; i += 2) {
        w[i] = v;
        w[i + 1] = v;
    }
}

// Margins repeat the edge samples of the decoded area (whole macroblocks), as the encoders'
// own reference pictures do. The decoded area and the margins start on 8-byte boundaries, and
// the right margin is as wide as the left one (the stride is the rounded width plus both).
void ExtendPlaneEdges(uint8_t *plane, int32_t stride, int32_t rows, int32_t margin, int32_t width,
                      int32_t height)
{
    uint8_t *first = plane + margin * stride + margin;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *row = first + y * stride;
        FillMargin(row - margin, row[0], margin);
        FillMargin(row + width, row[width - 1], stride - margin - width);
    }
    for (int32_t y = 0; y < margin; ++y)
        memcpy(plane + y * stride, first - margin, size_t(stride));
    uint8_t *last = first - margin + (height - 1) * stride;
    for (int32_t y = margin + height; y < rows; ++y)
        memcpy(plane + y * stride, last, size_t(stride));
}

}    // namespace

void S_frame_store::ExtendFrameEdges(int32_t buffer)
{
    uint8_t *s = buffers[buffer].start;
    int32_t w = (width + 15) & ~15, h = (height + 15) & ~15;
    ExtendPlaneEdges(s, luma_stride, padded_height, 32, w, h);
    int32_t cw = w / 2, ch = h / 2;
    ExtendPlaneEdges(s + luma_size, chroma_stride, padded_height / 2, 16, cw, ch);
    ExtendPlaneEdges(s + luma_size + luma_size / 4, chroma_stride, padded_height / 2, 16, cw, ch);
}
