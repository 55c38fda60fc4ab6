// Data-partitioned I- and P-VOPs: in each video packet the macroblock headers and motion vectors
// (with the intra DC of I-VOPs) come first, up to a marker, then the rest of the headers (with
// the intra DC of P-VOPs), then the blocks. B-VOPs are never partitioned.
#include "mpeg4_decoder.h"

namespace {

const uint32_t DC_MARKER = 0x6B001;        // 19 bits
const uint32_t MOTION_MARKER = 0x1F001;    // 17 bits

}    // namespace

void C_mpeg4_decoder::DecodePartitionedVop(int32_t type)
{
    const int32_t count = mb_columns * mb_rows;
    // Set for this VOP only and cleared after its last packet.
    if (reversible_vlc)
        texture_codes |= TEXTURE_REVERSIBLE;
    // One video packet per pass: ReadPartitions stores the packet's headers in partitions[first,
    // first + n), then its n macroblocks are decoded from there.
    for (int32_t first = 0; first < count;) {
        int32_t column = first % mb_columns, row = first / mb_columns;
        // Later packets are opened by StartsVideoPacket, and only when resync markers are in use.
        if (first != 0 && resync_markers)
            StartsVideoPacket(column, row, type);
        int32_t n = ReadPartitions(type, first);
        for (int32_t i = first; i < first + n; ++i) {
            const S_partitioned_mb &m = partitions[i];
            column = i % mb_columns;
            row = i / mb_columns;
            if (m.type == MB_NOT_CODED) {
                NotCodedMacroblock(column, row);
                continue;
            }
            // The stored value is used because ReadPartitions has already applied every dquant of
            // the packet, so the running quantiser is that of the packet's last macroblock.
            quantiser = m.quantiser;
            if (m.type >= MB_INTRA) {
                ac_pred = m.ac_pred;
                // This is the same test that made ReadPartitions store m.dc; it is reset below so
                // no later macroblock sees these values.
                partition_dc = quantiser < intra_dc_threshold ? m.dc : nullptr;
                if (type == VOP_I)
                    DecodeIntraMacroblock(column, row, m.cbp);
                else
                    IntraMacroblockOfPVop(column, row, m.cbp);
                partition_dc = nullptr;
            } else {
                InterMacroblock(column, row, m.type == MB_INTER4V, m.cbp);
            }
        }
        first += n;
    }
    texture_codes &= ~TEXTURE_REVERSIBLE;
}

int32_t C_mpeg4_decoder::ReadPartitions(int32_t type, int32_t first)
{
    const int32_t count = mb_columns * mb_rows;
    const bool intra_vop = type == VOP_I;
    const uint32_t marker = intra_vop ? DC_MARKER : MOTION_MARKER;
    const int32_t marker_bits = intra_vop ? 19 : 17;
    // First partition: up to the marker (a packet has at least one macroblock).
    int32_t n = 0;
    for (; first + n < count; ++n) {
        // There is no marker test before the first macroblock, so n >= 1 and the caller's loop
        // always advances.
        if (n > 0 && bits.Peek(marker_bits) == marker)
            break;
        S_partitioned_mb &m = partitions[first + n];
        int32_t column = (first + n) % mb_columns, row = (first + n) / mb_columns;
        int32_t mcbpc;
        if (intra_vop) {
            // Stuffing before MCBPC is skipped; in P-VOPs it is preceded by a not_coded bit of 0,
            // hence 10 bits.
            while (bits.Peek(9) == 1)
                bits.Skip(9);
            mcbpc = ReadMcbpcIntra(bits);
        } else {
            while (bits.Peek(10) == 1)
                bits.Skip(10);
            if (bits.ReadBit()) {
                m.type = MB_NOT_CODED;
                ClearVectors(column, row);
                continue;
            }
            mcbpc = ReadMcbpcInter(bits);
        }
        // mb_type is the low three bits (value = mb_type + 16 x cbpc); I-VOP types are narrowed to
        // MB_INTRA or MB_INTRA_Q.
        m.type = uint8_t(intra_vop ? (mcbpc & 7) == MB_INTRA_Q ? MB_INTRA_Q : MB_INTRA : mcbpc & 7);
        m.cbp = uint8_t((mcbpc >> 4) & 3);
        if (intra_vop) {
            if (m.type == MB_INTRA_Q)
                ReadDquant(bits, quantiser);
            m.quantiser = uint8_t(quantiser);
            if (quantiser < intra_dc_threshold)
                for (int32_t b = 0; b < 6; ++b)
                    m.dc[b] = int16_t(ReadIntraDc(b));
        } else if (m.type >= MB_INTRA) {
            ClearVectors(column, row);
        } else {
            ReadMacroblockVectors(column, row, m.type);
        }
    }
    if (bits.Peek(marker_bits) == marker)
        bits.Skip(marker_bits);
    // Second partition: the rest of the headers.
    for (int32_t i = first; i < first + n; ++i) {
        S_partitioned_mb &m = partitions[i];
        if (m.type == MB_NOT_CODED)
            continue;
        bool intra = m.type >= MB_INTRA;
        m.ac_pred = intra ? bits.ReadBit() : 0;
        int32_t cbpy = ReadCbpy(bits);
        // CBPY_TABLE gives the intra value and inter macroblocks code its complement, so intra
        // value 15 reads as cbpy 0.
        if (!intra)
            cbpy = 15 - cbpy;
        // Luma bits go above the two chroma bits: cbpy 9 with cbpc 2 gives 9 x 4 + 2 = 38.
        m.cbp = uint8_t((cbpy * 4 + m.cbp) & 63);
        if (intra_vop)
            continue;
        // dquant updates the running quantiser in macroblock order, so each macroblock without one
        // keeps its predecessor's value.
        if (m.type == MB_INTER_Q || m.type == MB_INTRA_Q)
            ReadDquant(bits, quantiser);
        m.quantiser = uint8_t(quantiser);
        if (intra && quantiser < intra_dc_threshold)
            for (int32_t b = 0; b < 6; ++b)
                m.dc[b] = int16_t(ReadIntraDc(b));
    }
    return n;
}
