// Portable model of the generated pixel routines, written straight from their formulas: the
// oracle of the routine tests. 32-bit arithmetic wraps as it does on the processor.
#pragma once

#include <cstdint>

namespace model {

// kind: 0 full-sample, 1 horizontal, 2 vertical, 3 diagonal half-sample.
void Put(int kind, int rounding, const uint8_t *source, uint8_t *destination, int32_t source_stride,
         int32_t destination_stride);
void Average(int kind, const uint8_t *source, uint8_t *temporary, int32_t source_stride);
void Copy(int size, const uint8_t *source, uint8_t *destination, int32_t source_stride,
          int32_t destination_stride);
// The two inverse DCTs; prediction null for intra blocks. The block is left transformed.
void IdctSparse(int16_t *block, uint8_t *destination, int32_t stride, const uint8_t *prediction);
void IdctFull(int16_t *block, uint8_t *destination, int32_t stride, const uint8_t *prediction);
void AddDc(int32_t value, uint8_t *destination, int32_t stride, const uint8_t *prediction);

}    // namespace model
