// The run-time generated pixel routines of the decoder: motion compensation, block copies,
// inverse DCT and DC add. Their signatures, their place in the frame store's table and the
// generators that assemble them.
#pragma once

#include <cstdint>

class C_arm_emitter;

// Motion compensation and copies: 8x8 (16x16 for the large copy) from source (any alignment; the
// copies word-aligned) to destination (word-aligned). The average routines read and write the
// temporary block (row stride 8) in place of the destination and ignore the fourth argument.
typedef void (*t_mc_routine)(const uint8_t *source, uint8_t *destination, int32_t source_stride,
                             int32_t destination_stride);
// Inverse DCT of 64 raster-order coefficients (scratch afterwards) added to the prediction block
// (row stride 8), or alone without one, saturated to 0..255. columns has bit k set when column k
// may hold a coefficient (the others must be zero); the sparse transform reads columns 0-3 only.
typedef void (*t_idct_routine)(int16_t *coefficients, uint8_t *destination, int32_t stride,
                               const uint8_t *prediction, uint32_t columns);
// destination = saturate(prediction + value) for all 64 samples; value is never 0.
typedef void (*t_dc_routine)(int32_t value, uint8_t *destination, int32_t stride,
                             const uint8_t *prediction);

// Frame-store table: two put groups (rounding 0 and 1) and the average group, each full-sample,
// horizontal, vertical and diagonal; then the copies, the two transforms and the DC add.
enum E_routine {
    ROUTINE_PUT_ROUNDING0 = 0,
    ROUTINE_PUT_ROUNDING1 = 4,
    ROUTINE_AVERAGE = 8,
    ROUTINE_COPY8 = 12,
    ROUTINE_COPY16,
    ROUTINE_IDCT_SPARSE,
    ROUTINE_IDCT_FULL,
    ROUTINE_DC_ADD,
    ROUTINE_COUNT
};

// Routines of the assembled block, in the order of their prologues.
enum E_generated_entry {
    ENTRY_AVERAGE_FULL, ENTRY_AVERAGE_H, ENTRY_AVERAGE_V, ENTRY_AVERAGE_D,
    ENTRY_PUT_FULL,
    ENTRY_PUT_H0, ENTRY_PUT_H1, ENTRY_PUT_V0, ENTRY_PUT_V1, ENTRY_PUT_D0, ENTRY_PUT_D1,
    ENTRY_COPY8, ENTRY_COPY16,
    ENTRY_IDCT_SPARSE, ENTRY_IDCT_FULL,
    ENTRY_DC_ADD_WMMX,    // only with Wireless MMX
};

void GenerateMcRoutines(C_arm_emitter *e);
void GenerateIdctRoutines(C_arm_emitter *e, bool wireless_mmx);

// The portable DC add, used where the processor has no Wireless MMX.
void AddDcToBlock(int32_t value, uint8_t *destination, int32_t stride, const uint8_t *prediction);
