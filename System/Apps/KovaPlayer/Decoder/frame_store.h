// S_frame_store: the pixels of a decoder. Three padded YUV 4:2:0 frame buffers, the choice of the
// buffer being written and of the references, the block cursor of the current macroblock and the
// table of generated routines through which every pixel is written.
#pragma once

#include <cstdint>

#include "block_routines.h"

class C_arm_emitter;

struct S_frame_buffer {
    uint8_t *raw;          // allocation
    uint8_t *start;        // aligned to 32
    int32_t number;        // picture held: VOP counter, minus it for B pictures, -1 none
    uint8_t extended;      // margins filled since the last write
};

struct S_frame_store {
    void *routines[ROUTINE_COUNT];
    C_arm_emitter *emitter;
    int32_t luma_stride;       // Ls = width rounded up to 16, plus 64
    int32_t padded_height;     // Hs
    int32_t luma_size;         // Ls x Hs
    int32_t chroma_stride;     // Ls / 2
    int32_t frame_size;        // Ls x Hs x 3 / 2
    int32_t put_group;         // ROUTINE_PUT_ROUNDING0 or 1 of the current VOP
    int32_t width;
    int32_t height;
    int32_t target_previous_number;
    int32_t buffers_allocated;
    S_frame_buffer buffers[3];
    uint8_t *current;
    // References A (forward in P-VOPs, forward in B-VOPs) and B (backward in B-VOPs); null = none.
    uint8_t *reference_a;
    uint8_t *reference_b;
    // Offsets of the six blocks of the current macroblock from a buffer start, and the
    // macroblock's column and row.
    int32_t block_offset[6];
    int32_t column;
    int32_t row;
    int32_t mb_width;          // macroblock columns and rows of the decoded area
    int32_t mb_height;
    // Motion vectors per block of each reference list (packed x, y), valid when the list is used.
    uint32_t vectors_a[6];
    uint32_t vectors_b[6];
    bool use_a;
    bool use_b;
    bool routines_ready;
    alignas(16) uint8_t temp_block[64];

    // Generates the routines and computes the geometry; false when code generation failed.
    bool Init(int32_t width, int32_t height);
    void Release();
    bool AllocateFrames(int32_t n);
    void SelectFrames(int32_t number, int32_t target, int32_t reference_a, int32_t reference_b);
    void GetPicture(int32_t buffer, uint8_t **y, uint8_t **u, uint8_t **v) const;
    void SelectRounding(int32_t rounding) { put_group = rounding ? ROUTINE_PUT_ROUNDING1 : ROUTINE_PUT_ROUNDING0; }

    void SetMacroblock(int32_t column, int32_t row);
    // Prediction from the lists in use plus the residual (extent 0: none).
    // columns: a bit for each column of the coefficients that may hold a value.
    void ReconstructBlock(int32_t block, int16_t *coefficients, int32_t extent, uint32_t columns, bool b_vop);
    void ReconstructIntraBlock(int32_t block, int16_t *coefficients, uint32_t columns);
    void CopyMacroblock(int32_t column, int32_t row, const uint8_t *from);
    void ExtendFrameEdges(int32_t buffer);

private:
    int32_t StrideOf(int32_t block) const { return block < 4 ? luma_stride : chroma_stride; }
    const uint8_t *Source(const uint8_t *reference, int32_t block, uint32_t vector, int32_t *half) const;
    __attribute__((noinline)) const uint8_t *FarSource(const uint8_t *reference, int32_t block, int32_t vx,
                                                       int32_t vy) const;
    void Residual(uint8_t *destination, int32_t stride, int16_t *coefficients, int32_t extent, uint32_t columns);
    void Call(int32_t routine, const uint8_t *source, uint8_t *destination, int32_t source_stride,
              int32_t destination_stride) const
    {
        reinterpret_cast<t_mc_routine>(routines[routine])(source, destination, source_stride,
                                                          destination_stride);
    }
};
