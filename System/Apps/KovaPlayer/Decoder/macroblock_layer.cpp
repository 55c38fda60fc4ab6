// The three macroblock loops (combined motion-shape-texture syntax, rectangular, no data
// partitioning), motion-vector prediction and the direct mode of B-VOPs.
#include <cstring>

#include "mpeg4_decoder.h"

namespace {

// The order matches the B-VOP type code read at 256: a leading 1 gives B_DIRECT, 01 gives
// B_INTERPOLATED, 001 gives B_BACKWARD and 0001 gives B_FORWARD. Four zeros stop the loop at
// B_INVALID without reading a fifth bit.
enum { B_DIRECT, B_INTERPOLATED, B_BACKWARD, B_FORWARD, B_INVALID };

int32_t Median(int32_t a, int32_t b, int32_t c)
{
    // Clamping c into [min(a, b), max(a, b)] yields the median without sorting. For example,
    // Median(5, 1, 3) gives lo 1 and hi 5, and c = 3 is returned.
    int32_t lo = a < b ? a : b, hi = a < b ? b : a;
    return c < lo ? lo : c > hi ? hi : c;
}

// One vector for the whole macroblock: chroma takes half, rounded towards the half sample.
int32_t ChromaComponent(int32_t c) { return (c & 3) ? ((c >> 1) | 1) : (c >> 1); }

uint32_t ChromaVector(uint32_t v)
{
    // Worked values: 5 gives (5 >> 1) | 1 = 3, 4 gives 2, and -3 gives (-2) | 1 = -1.
    return PackVector(ChromaComponent(VectorX(v)), ChromaComponent(VectorY(v)));
}

int32_t ChromaFromSum(int32_t s)
{
    static const uint8_t CHROMA_ROUNDING[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    if (s == 0)
        return 0;
    int32_t a = s < 0 ? -s : s;
    // The rounding is applied to the magnitude, so it is symmetric around zero. For s = -20: a =
    // 20, 2 * 1 + CHROMA_ROUNDING[4] = 3, and -3 is returned.
    int32_t r = 2 * (a >> 4) + CHROMA_ROUNDING[a & 15];
    return s < 0 ? -r : r;
}

uint32_t ChromaVectorFromFour(const uint32_t *v)
{
    // The four luma vectors are summed per component, and each sum is reduced to one chroma
    // component.
    int32_t sx = 0, sy = 0;
    for (int32_t i = 0; i < 4; ++i) {
        sx += VectorX(v[i]);
        sy += VectorY(v[i]);
    }
    return PackVector(ChromaFromSum(sx), ChromaFromSum(sy));
}

void SetList(uint32_t *list, uint32_t v)
{
    // The list has six entries: four luma blocks, then the two chroma blocks, which share one
    // vector.
    list[0] = list[1] = list[2] = list[3] = v;
    list[4] = list[5] = ChromaVector(v);
}

}    // namespace

// The loops come in two forms: with video packets possible, and without (no test for them).
void C_mpeg4_decoder::DecodeIVop()
{
    if (data_partitioned)
        DecodePartitionedVop(VOP_I);
    else if (resync_markers)
        IVopLoop<true>();
    else
        IVopLoop<false>();
}

// PACKETS is a compile-time flag, so the loop without video packets carries no packet test at all.
template <bool PACKETS>
void C_mpeg4_decoder::IVopLoop()
{
    for (int32_t row = 0; row < mb_rows; ++row) {
        for (int32_t column = 0; column < mb_columns; ++column) {
            // The first macroblock is never tested, since no packet header can come before it.
            if (PACKETS && (row | column) != 0)
                StartsVideoPacket(column, row, VOP_I);
            // 9-bit codes equal to 1 are stuffing and are skipped before the MCBPC.
            while (bits.Peek(9) == 1)
                bits.Skip(9);
            int32_t mcbpc = ReadMcbpcIntra(bits);
            ac_pred = bits.ReadBit();
            int32_t cbpy = ReadCbpy(bits);
            if ((mcbpc & 7) == MB_INTRA_Q)
                ReadDquant(bits, quantiser);
            // The coded-block pattern is packed as cbpy in bits 5..2 and the chroma bits in 1..0,
            // matching 32 >> b in DecodeInterBlocks. For example, cbpy 10 and chroma 1 give 41.
            DecodeIntraMacroblock(column, row, (cbpy * 4 + (mcbpc >> 4)) & 63);
        }
    }
}

uint32_t C_mpeg4_decoder::PredictMotionVector(int32_t column, int32_t row, int32_t b) const
{
    // {macroblock dx, dy, block} of the left, top and top-right candidates.
    static const int8_t CANDIDATES[4][3][3] = {
        {{-1, 0, 1}, {0, -1, 2}, {1, -1, 2}},
        {{0, 0, 0}, {0, -1, 3}, {1, -1, 2}},
        {{-1, 0, 3}, {0, 0, 0}, {0, 0, 1}},
        {{0, 0, 2}, {0, 0, 0}, {0, 0, 1}},
    };
    uint32_t c[3];
    const int32_t index = column + STAMP_PITCH * row;
    // When the macroblock above is in the current packet, the left and top-right ones have higher
    // indices and are in it too. Candidates with dx = dy = 0 are earlier blocks of this same
    // macroblock.
    if (row > 0 && column > 0 && column + 1 < mb_columns && index - STAMP_PITCH >= packet_start) {
        // Inside the picture and the packet: all candidates are valid (the common case).
        for (int32_t i = 0; i < 3; ++i)
            c[i] = vectors[(index + CANDIDATES[b][i][0] + STAMP_PITCH * CANDIDATES[b][i][1]) * 4 +
                           CANDIDATES[b][i][2]];
        return PackVector(Median(VectorX(c[0]), VectorX(c[1]), VectorX(c[2])),
                          Median(VectorY(c[0]), VectorY(c[1]), VectorY(c[2])));
    }
    // A candidate outside the picture or in an earlier video packet is not valid: one such is
    // taken as zero, two are taken as the third, three give zero.
    int32_t invalid = 0, valid = 0;
    for (int32_t i = 0; i < 3; ++i) {
        int32_t x = column + CANDIDATES[b][i][0], y = row + CANDIDATES[b][i][1];
        // y is only row or row - 1, so no lower bound check on rows is needed.
        if (x < 0 || x >= mb_columns || y < 0 || x + STAMP_PITCH * y < packet_start) {
            c[i] = 0;
            ++invalid;
        } else {
            c[i] = vectors[(x + STAMP_PITCH * y) * 4 + CANDIDATES[b][i][2]];
            // Only the index of the last valid candidate is kept. When exactly two candidates are
            // invalid, that index is the single valid one.
            valid = i;
        }
    }
    // For example, block 0 in the top picture row has only its left candidate valid, and it is
    // returned unchanged. At column 0 the left candidate counts as zero in the median.
    if (invalid >= 2)
        return invalid == 2 ? c[valid] : 0;
    return PackVector(Median(VectorX(c[0]), VectorX(c[1]), VectorX(c[2])),
                      Median(VectorY(c[0]), VectorY(c[1]), VectorY(c[2])));
}

uint32_t C_mpeg4_decoder::DecodeMotionVector(int32_t column, int32_t row, int32_t b)
{
    // A single macroblock vector is predicted with block 0's candidates.
    uint32_t v = ReadMotionVector(bits, fcode_forward, PredictMotionVector(column, row, b < 0 ? 0 : b));
    uint32_t *entry = vectors + (column + STAMP_PITCH * row) * 4;
    // Filling all four entries lets later neighbours read the vector from any block position. With
    // four vectors, the prediction of block b reads blocks of this macroblock stored by earlier
    // calls, so the blocks must be decoded in the order 0 to 3.
    if (b < 0)
        entry[0] = entry[1] = entry[2] = entry[3] = v;
    else
        entry[b] = v;
    return v;
}

void C_mpeg4_decoder::NotCodedMacroblock(int32_t column, int32_t row)
{
    int32_t index = column + STAMP_PITCH * row;
    // The low 7 bits of the stamp are the VOP number relative to stamp_base. Only the flag is set
    // here, so the age stays that of the last change.
    stamps[index] |= STAMP_NOT_INTRA;
    // The target buffer already holds this macroblock unless it changed since.
    if (frames.target_previous_number < stamp_base + (stamps[index] & 0x7F))
        frames.CopyMacroblock(column, row, frames.reference_a);
    ClearVectors(column, row);
}

void C_mpeg4_decoder::IntraMacroblockOfPVop(int32_t column, int32_t row, int32_t cbp)
{
    int32_t index = column + STAMP_PITCH * row;
    // Without STAMP_NOT_INTRA, direct mode in a later B-VOP treats this macroblock's vectors as
    // zero.
    stamps[index] = uint8_t(vop_counter - stamp_base);
    ClearVectors(column, row);
    ResetIntraPredictors(column, row);
    DecodeIntraMacroblock(column, row, cbp);
}

void C_mpeg4_decoder::InterMacroblock(int32_t column, int32_t row, bool four_vectors, int32_t cbp)
{
    int32_t index = column + STAMP_PITCH * row;
    stamps[index] = uint8_t((vop_counter - stamp_base) | STAMP_NOT_INTRA);
    frames.SetMacroblock(column, row);
    const uint32_t *entry = vectors + index * 4;
    uint32_t *list = frames.vectors_a;
    // One vector: the chroma blocks take it halved by ChromaVector. Four vectors: chroma takes the
    // rounded value from their sum.
    if (!four_vectors) {
        SetList(list, entry[0]);
    } else {
        for (int32_t b = 0; b < 4; ++b)
            list[b] = entry[b];
        list[4] = list[5] = ChromaVectorFromFour(list);
    }
    // P-VOPs predict from reference_a only.
    frames.use_a = true;
    frames.use_b = false;
    DecodeInterBlocks(cbp, false);
}

void C_mpeg4_decoder::ReadMacroblockVectors(int32_t column, int32_t row, int32_t type)
{
    if (type != MB_INTER4V) {
        DecodeMotionVector(column, row, -1);
    } else {
        for (int32_t b = 0; b < 4; ++b)
            DecodeMotionVector(column, row, b);
    }
}

void C_mpeg4_decoder::DecodePVop()
{
    if (data_partitioned)
        DecodePartitionedVop(VOP_P);
    else if (resync_markers)
        PVopLoop<true>();
    else
        PVopLoop<false>();
}

template <bool PACKETS>
void C_mpeg4_decoder::PVopLoop()
{
    for (int32_t row = 0; row < mb_rows; ++row) {
        for (int32_t column = 0; column < mb_columns; ++column) {
            if (PACKETS && (row | column) != 0)
                StartsVideoPacket(column, row, VOP_P);
            // The 10-bit code 1 is MCBPC stuffing in P-VOPs.
            while (bits.Peek(10) == 1)
                bits.Skip(10);
            // The not_coded bit: such a macroblock carries no further syntax.
            if (bits.ReadBit()) {
                NotCodedMacroblock(column, row);
                continue;
            }
            int32_t mcbpc = ReadMcbpcInter(bits);
            int32_t type = mcbpc & 7;
            int32_t cbpc = (mcbpc >> 4) & 3;
            if (type >= MB_INTRA) {
                ac_pred = bits.ReadBit();
                int32_t cbpy = ReadCbpy(bits);
                if (type == MB_INTRA_Q)
                    ReadDquant(bits, quantiser);
                IntraMacroblockOfPVop(column, row, (cbpy * 4 + cbpc) & 63);
                continue;
            }
            // Inter macroblocks transmit cbpy inverted, and 15 - x flips its four bits.
            int32_t cbpy = 15 - ReadCbpy(bits);
            if (type == MB_INTER_Q)
                ReadDquant(bits, quantiser);
            // The vectors must be stored in the table before InterMacroblock reads them from
            // there.
            ReadMacroblockVectors(column, row, type);
            InterMacroblock(column, row, type == MB_INTER4V, (cbpy * 4 + cbpc) & 63);
        }
    }
}

void C_mpeg4_decoder::DecodeBVop()
{
    if (resync_markers)
        BVopLoop<true>();
    else
        BVopLoop<false>();
}

template <bool PACKETS>
void C_mpeg4_decoder::BVopLoop()
{
    frames.use_a = frames.use_b = false;
    for (int32_t row = 0; row < mb_rows; ++row) {
        // Only non-direct macroblocks read and update these predictors.
        uint32_t forward = 0, backward = 0;    // predictors restart on every row
        for (int32_t column = 0; column < mb_columns; ++column) {
            int32_t index = column + STAMP_PITCH * row;
            if (PACKETS && (row | column) != 0 && StartsVideoPacket(column, row, VOP_B))
                forward = backward = 0;
            // No bits are read for such a macroblock; the bitstream moves straight on to the next
            // one.
            if (stamp_base + (stamps[index] & 0x7F) < latest_reference) {
                // Not coded in the later reference: a copy of the earlier one, which buffer 2
                // still holds when the previous B picture had the same references.
                if (frames.target_previous_number >= -latest_reference)
                    frames.CopyMacroblock(column, row, frames.reference_a);
                continue;
            }
            frames.SetMacroblock(column, row);
            // modb = 1 means direct mode with a zero delta and no coefficients.
            if (bits.ReadBit()) {
                DecodeDirectMacroblock(index, 0, 0);
                continue;
            }
            // A zero bit here means a 6-bit cbpb follows.
            bool has_cbpb = !bits.ReadBit();
            int32_t type = B_DIRECT;
            while (type < B_INVALID && !bits.ReadBit())
                ++type;
            int32_t cbpb = has_cbpb ? int32_t(bits.Read(6)) : 0;
            // dbquant is read only for non-direct macroblocks with coefficients. For example,
            // quantiser 30 + 2 is clamped to 31.
            if (type != B_DIRECT && cbpb != 0 && bits.ReadBit()) {
                int32_t q = quantiser + (bits.ReadBit() ? 2 : -2);
                quantiser = q < 1 ? 1 : q > 31 ? 31 : q;
            }
            switch (type) {
            case B_DIRECT:
                // The direct-mode delta uses f_code 1 and a zero predictor, so it leaves forward
                // and backward untouched.
                DecodeDirectMacroblock(index, ReadMotionVector(bits, 1, 0), cbpb);
                continue;
            case B_INTERPOLATED:
                forward = ReadMotionVector(bits, fcode_forward, forward);
                backward = ReadMotionVector(bits, fcode_backward, backward);
                SetList(frames.vectors_a, forward);
                SetList(frames.vectors_b, backward);
                frames.use_a = frames.use_b = true;
                break;
            case B_BACKWARD:
                backward = ReadMotionVector(bits, fcode_backward, backward);
                SetList(frames.vectors_b, backward);
                frames.use_a = false;
                frames.use_b = true;
                break;
            case B_FORWARD:
                forward = ReadMotionVector(bits, fcode_forward, forward);
                SetList(frames.vectors_a, forward);
                frames.use_a = true;
                frames.use_b = false;
                break;
            default:
                break;
            }
            DecodeInterBlocks(cbpb, true);
        }
    }
}

void C_mpeg4_decoder::DecodeDirectMacroblock(int32_t index, uint32_t delta, int32_t cbp)
{
    // Co-located vectors of the later reference; an intra macroblock there (or an I-VOP) has none.
    static const uint32_t ZERO_VECTORS[4] = {0, 0, 0, 0};
    // The stamp of the later reference tells whether its vectors in the table are inter vectors.
    const uint32_t *colocated = (stamps[index] & STAMP_NOT_INTRA) ? vectors + index * 4 : ZERO_VECTORS;
    int32_t dx = VectorX(delta), dy = VectorY(delta);
    // |vector| <= 4096 and |time| < 65536: every product below stays within 31 bits.
    const bool short_times = uint32_t(trb) + 32768u < 65536u && uint32_t(trd) + 32768u < 65536u;
    for (int32_t k = 0; k < 4; ++k) {
        // A macroblock with one vector gives its four blocks the same: the divisions are done once.
        if (k > 0 && colocated[k] == colocated[k - 1]) {
            frames.vectors_a[k] = frames.vectors_a[k - 1];
            frames.vectors_b[k] = frames.vectors_b[k - 1];
            continue;
        }
        int32_t v[2] = {VectorX(colocated[k]), VectorY(colocated[k])};
        int32_t d[2] = {dx, dy};
        int32_t f[2], b[2];
        for (int32_t i = 0; i < 2; ++i) {
            // TRB / TRD exactly, truncated toward zero. Times of real streams are short: 32-bit
            // products (and divisions) suffice; hostile ones overflow them, and take 64 bits.
            if (short_times) {
                // With trd = 0 the forward vector is the delta, and backward is delta - v (or 0
                // when the delta is 0).
                int32_t forward = d[i], backward = d[i] ? d[i] - v[i] : 0;
                if (trd != 0) {
                    // Worked example with v = 8, trb = 1, trd = 3 and d = 0: forward = 8 / 3 = 2,
                    // and backward = 8 * (1 - 3) / 3 = -5, truncated toward zero. With d = 1,
                    // forward is 3 and backward is 3 - 8 = -5.
                    forward = v[i] * trb / trd + d[i];
                    backward = d[i] ? forward - v[i] : v[i] * (trb - trd) / trd;
                }
                // Results are clamped to -4096..4095, the range the bound comment at 301 relies
                // on.
                f[i] = forward < -4096 ? -4096 : forward > 4095 ? 4095 : forward;
                b[i] = backward < -4096 ? -4096 : backward > 4095 ? 4095 : backward;
                continue;
            }
            int64_t forward = d[i], backward = d[i] ? d[i] - v[i] : 0;
            if (trd != 0) {
                forward = int64_t(v[i]) * trb / trd + d[i];
                backward = d[i] ? forward - v[i] : int64_t(v[i]) * (int64_t(trb) - trd) / trd;
            }
            f[i] = int32_t(forward < -4096 ? -4096 : forward > 4095 ? 4095 : forward);
            b[i] = int32_t(backward < -4096 ? -4096 : backward > 4095 ? 4095 : backward);
        }
        frames.vectors_a[k] = PackVector(f[0], f[1]);
        frames.vectors_b[k] = PackVector(b[0], b[1]);
    }
    // Chroma always uses the four-vector rounding here, even when all four blocks share one
    // vector.
    frames.vectors_a[4] = frames.vectors_a[5] = ChromaVectorFromFour(frames.vectors_a);
    frames.vectors_b[4] = frames.vectors_b[5] = ChromaVectorFromFour(frames.vectors_b);
    frames.use_a = frames.use_b = true;
    DecodeInterBlocks(cbp, true);
}

void C_mpeg4_decoder::DecodeInterBlocks(int32_t cbp, bool b_vop)
{
    // Block b is coded when bit 32 >> b of cbp is set: bits 5..2 are luma blocks 0..3, and bits
    // 1..0 are the two chroma blocks.
    for (int32_t b = 0; b < 6; ++b) {
        int32_t extent = 0;
        uint32_t columns = 0;
        if (cbp & (32 >> b)) {
            ClearBlock(block);
            extent = ReadInterCoefficients(block, columns);
        }
        // Uncoded blocks still go through ReconstructBlock, with extent 0, so their prediction is
        // written.
        frames.ReconstructBlock(b, block, extent, columns, b_vop);
    }
}
