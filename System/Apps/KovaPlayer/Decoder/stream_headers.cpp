// The header chain read from the front of every chunk: visual object sequence, visual object,
// video object layer, group of VOP, VOP (rectangular, progressive video only).
#include <cstring>

#include "decoder_tables.h"
#include "mpeg4_decoder.h"

namespace {

enum : uint32_t {
    CODE_VISUAL_OBJECT_SEQUENCE = 0x1B0,
    CODE_USER_DATA = 0x1B2,
    CODE_GROUP_OF_VOP = 0x1B3,
    CODE_VISUAL_OBJECT = 0x1B5,
    CODE_VOP = 0x1B6,
    CODE_VIDEO_OBJECT_FIRST = 0x100,
    CODE_VIDEO_OBJECT_LAST = 0x11F,
};
const int32_t VOP_SEARCH_LIMIT = 100;

int32_t BitsFor(int32_t value)
{
    int32_t n = 1;
    while ((value >> n) != 0)
        ++n;
    return n;
}

// User data such as "DivX503b1393p": a version, a build number and a final 'p' mark a packed
// stream.
bool IsPackedMark(const char *text, int32_t n)
{
    auto digits = [&](int32_t &i) {
        int32_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > from;
    };
    int32_t i = 4;
    if (n < 4 || memcmp(text, "DivX", 4) != 0 || !digits(i))
        return false;
    if (i < n && text[i] == 'b')
        i += 1;
    else if (n - i >= 5 && memcmp(text + i, "Build", 5) == 0)
        i += 5;
    else
        return false;
    return digits(i) && i < n && text[i] == 'p';
}

}    // namespace

void C_mpeg4_decoder::SkipUserData()
{
    while (bits.Peek32() == CODE_USER_DATA) {
        bits.SkipLong(32);
        char text[32];
        int32_t n = 0;
        while (bits.Peek(24) != 1 && !bits.AtEnd()) {
            uint32_t c = bits.Read(8);
            if (n < int32_t(sizeof text))
                text[n++] = char(c);
        }
        if (IsPackedMark(text, n))
            packed_stream = true;
    }
}

void C_mpeg4_decoder::ParseVisualObjectSequence()
{
    if (bits.Peek32() != CODE_VISUAL_OBJECT_SEQUENCE)
        return;
    bits.SkipLong(32 + 8);
    SkipUserData();
}

void C_mpeg4_decoder::ParseVisualObject()
{
    if (bits.Peek32() != CODE_VISUAL_OBJECT)
        return;
    bits.SkipLong(32);
    if (bits.ReadBit())
        bits.Skip(7);
    uint32_t type = bits.Read(4);
    if (type == 1 || type == 2) {
        if (bits.ReadBit()) {
            bits.Skip(4);
            if (bits.ReadBit())
                bits.Skip(24);
        }
    }
    bits.SkipToNextByte();
    SkipUserData();
}

int32_t C_mpeg4_decoder::ParseVolHeader()
{
    uint32_t code = bits.Peek32();
    if (code >= CODE_VIDEO_OBJECT_FIRST && code <= CODE_VIDEO_OBJECT_LAST)
        bits.SkipLong(32);
    uint32_t top28 = bits.Peek32() >> 4;
    if (top28 != 0x0000012)
        return top28 == 0x000001B ? 1 : 2;
    bits.SkipLong(32 + 1 + 8);
    int32_t verid = 1;
    if (bits.ReadBit()) {
        verid = int32_t(bits.Read(4));
        bits.Skip(3);
    }
    if (bits.Read(4) == 15)
        bits.Skip(16);
    if (bits.ReadBit()) {
        bits.Skip(2);
        if (!bits.ReadBit())
            reorder = true;
        if (bits.ReadBit())
            bits.SkipLong(79);
    }
    if (bits.Read(2) != 0)
        return 4;
    bits.Skip(1);
    int32_t resolution = int32_t(bits.Read(16));
    time_resolution = resolution ? resolution : 1;
    time_bits = BitsFor(time_resolution - 1);
    probe = -2;
    bits.Skip(1);
    if (bits.ReadBit())
        bits.Skip(time_bits);
    bits.Skip(1);
    int32_t w = int32_t(bits.Read(13));
    bits.Skip(1);
    int32_t h = int32_t(bits.Read(13));
    bits.Skip(1);
    if (w != width || h != height)
        return 3;
    if (bits.ReadBit())
        return 4;                            // interlaced
    bits.Skip(1);
    if (bits.Read(verid == 1 ? 1 : 2) != 0)
        return 4;                            // sprites, GMC
    quant_precision = 5;
    if (bits.ReadBit()) {
        quant_precision = int32_t(bits.Read(4));
        bits.Skip(4);
    }
    quant_type = bits.ReadBit();
    texture_codes = quant_type ? TEXTURE_MPEG : TEXTURE_H263;
    if (quant_type) {
        if (bits.ReadBit())
            ReadQuantMatrix(bits, intra_matrix);
        else
            memcpy(intra_matrix, DEFAULT_INTRA_MATRIX, 64);
        if (bits.ReadBit())
            ReadQuantMatrix(bits, inter_matrix);
        else
            memcpy(inter_matrix, DEFAULT_INTER_MATRIX, 64);
    }
    if (verid != 1 && bits.ReadBit())
        return 4;                            // quarter-sample
    if (!bits.ReadBit())
        return 4;                            // complexity estimation
    resync_markers = !bits.ReadBit();
    data_partitioned = bits.ReadBit();
    reversible_vlc = data_partitioned && bits.ReadBit();
    if (verid != 1) {
        if (bits.ReadBit()) {
            bits.Skip(3);
            return 4;                        // newpred
        }
        if (bits.ReadBit())
            return 4;                        // reduced-resolution VOPs
    }
    if (bits.ReadBit())
        bits.SkipLong(27);
    // next_start_code: a zero bit, then ones up to the byte boundary (a whole byte when aligned).
    bits.SkipToNextByte();
    SkipUserData();
    return 0;
}

void C_mpeg4_decoder::ParseGroupOfVop()
{
    if (bits.Peek32() != CODE_GROUP_OF_VOP)
        return;
    bits.SkipLong(32);
    int32_t hours = int32_t(bits.Read(5));
    int32_t minutes = int32_t(bits.Read(6));
    bits.Skip(1);
    int32_t seconds = int32_t(bits.Read(6));
    bits.Skip(2);
    // The time code restarts the count of whole seconds for the VOPs that follow.
    time_base = seconds + 60 * (minutes + 60 * hours);
}

int32_t C_mpeg4_decoder::ParseVopHeader(int32_t &type, bool &vop_coded, bool b_only)
{
    bits.ByteAlign();
    int32_t step = 0;
    while (bits.Peek32() != CODE_VOP) {
        if (++step > VOP_SEARCH_LIMIT)
            return -1;
        bits.SkipToNextByte();
    }
    bits.SkipLong(32);
    type = int32_t(bits.Read(2));
    // The second VOP of a chunk is read only when it is a B-VOP: anything else changes no state.
    if (b_only && type != VOP_B)
        return -1;
    int32_t seconds = 0;
    while (bits.ReadBit() && !bits.AtEnd())
        ++seconds;
    bits.Skip(1);
    int32_t increment = int32_t(bits.Read(time_bits));
    if (type != VOP_B) {
        previous_time_base = time_base;
        time_base += seconds;
        int64_t t = time_base * time_resolution + increment;
        trd = int32_t(t - reference_time);
        reference_time = t;
    } else {
        int64_t t = (previous_time_base + seconds) * time_resolution + increment;
        trb = int32_t(trd - (reference_time - t));
    }
    bits.Skip(1);
    vop_coded = bits.ReadBit();
    if (!vop_coded) {
        bits.SkipToNextByte();
        return 0;
    }
    frames.SelectRounding(type == VOP_P ? int32_t(bits.Read(1)) : 0);
    intra_dc_threshold = INTRA_DC_THRESHOLD[bits.Read(3)];
    if (type == VOP_S)
        return 4;
    int32_t q = quant_precision > 0 ? int32_t(bits.Read(quant_precision)) : 0;
    // Quantisers outside 1-31 have no DC scaler and would divide by zero: refused.
    if (q < 1 || q > 31)
        return 5;
    quantiser = q;
    if (type != VOP_I) {
        fcode_forward = int32_t(bits.Read(3));
        if (fcode_forward == 0)
            return 5;
    }
    if (type == VOP_B) {
        fcode_backward = int32_t(bits.Read(3));
        if (fcode_backward == 0)
            return 5;
    }
    return 0;
}

bool C_mpeg4_decoder::StartsVideoPacket(int32_t column, int32_t row, int32_t type)
{
    // next_resync_marker: a zero bit and ones up to the byte boundary; then the resync marker,
    // 15 + fcode zeros and a one: 17 bits in I-VOPs, with the larger fcode (at least 2) in B-VOPs.
    int32_t stuffing = 8 - int32_t(bits.BitsConsumed() & 7);
    uint32_t w = bits.Peek32();
    if (w >> (32 - stuffing) != (1u << (stuffing - 1)) - 1)
        return false;
    int32_t fcode = type == VOP_I ? 1 : fcode_forward;
    if (type == VOP_B)
        fcode = fcode_backward > fcode ? fcode_backward : fcode < 2 ? 2 : fcode;
    int32_t marker = 16 + fcode;
    if ((w << stuffing) >> (32 - marker) != 1)
        return false;
    // A packet of a B-VOP may begin after macroblocks that carry no bits (not coded in the later
    // reference): it begins where its macroblock_number says.
    S_bit_reader ahead = bits;
    ahead.SkipLong(stuffing + marker);
    int32_t count = mb_columns * mb_rows;
    if (int32_t(ahead.Read(BitsFor(count - 1))) != column + mb_columns * row)
        return false;
    bits = ahead;
    int32_t q = quant_precision > 0 ? int32_t(bits.Read(quant_precision)) : 0;
    if (q >= 1 && q <= 31)
        quantiser = q;
    if (bits.ReadBit()) {
        // The header extension repeats the VOP header's timing and codes, which stay in force.
        while (bits.ReadBit() && !bits.AtEnd()) {
        }
        bits.Skip(1 + time_bits + 1);
        int32_t coded_type = int32_t(bits.Read(2));
        bits.Skip(3);
        if (coded_type != VOP_I)
            bits.Skip(3);
        if (coded_type == VOP_B)
            bits.Skip(3);
    }
    packet_start = column + STAMP_PITCH * row;
    return true;
}
