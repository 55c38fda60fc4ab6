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
    // The top 28 bits of the video object layer start codes (0x120-0x12F) and of the 0x1Bx family.
    PREFIX_VIDEO_OBJECT_LAYER = 0x0000012,
    PREFIX_1BX_CODES = 0x000001B,
};
// visual_object_type
enum : uint32_t { VISUAL_OBJECT_VIDEO = 1, VISUAL_OBJECT_STILL_TEXTURE = 2 };
const uint32_t ASPECT_RATIO_EXTENDED_PAR = 15;
const uint32_t SHAPE_RECTANGULAR = 0;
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
    bits.SkipLong(32);                           // visual_object_sequence_start_code
    bits.Skip(8);                                // profile_and_level_indication
    SkipUserData();
}

void C_mpeg4_decoder::ParseVisualObject()
{
    if (bits.Peek32() != CODE_VISUAL_OBJECT)
        return;
    bits.SkipLong(32);                           // visual_object_start_code
    bool is_visual_object_identifier = bits.ReadBit();
    if (is_visual_object_identifier) {
        bits.Skip(4);                            // visual_object_verid
        bits.Skip(3);                            // visual_object_priority
    }
    uint32_t visual_object_type = bits.Read(4);
    if (visual_object_type == VISUAL_OBJECT_VIDEO || visual_object_type == VISUAL_OBJECT_STILL_TEXTURE) {
        bool video_signal_type = bits.ReadBit();
        if (video_signal_type) {
            bits.Skip(3);                        // video_format
            bits.Skip(1);                        // video_range
            bool colour_description = bits.ReadBit();
            if (colour_description) {
                bits.Skip(8);                    // colour_primaries
                bits.Skip(8);                    // transfer_characteristics
                bits.Skip(8);                    // matrix_coefficients
            }
        }
    }
    bits.SkipToNextByte();                       // next_start_code
    SkipUserData();
}

E_vol_header C_mpeg4_decoder::ParseVolHeader()
{
    uint32_t code = bits.Peek32();
    if (code >= CODE_VIDEO_OBJECT_FIRST && code <= CODE_VIDEO_OBJECT_LAST)
        bits.SkipLong(32);                       // video_object_start_code
    uint32_t prefix = bits.Peek32() >> 4;
    if (prefix != PREFIX_VIDEO_OBJECT_LAYER)
        return prefix == PREFIX_1BX_CODES ? VOL_HEADER_ABSENT_1BX_NEXT : VOL_HEADER_ABSENT;
    bits.SkipLong(32);                           // video_object_layer_start_code
    bits.Skip(1);                                // random_accessible_vol
    bits.Skip(8);                                // video_object_type_indication
    bool is_object_layer_identifier = bits.ReadBit();
    int32_t video_object_layer_verid = 1;
    if (is_object_layer_identifier) {
        video_object_layer_verid = int32_t(bits.Read(4));
        bits.Skip(3);                            // video_object_layer_priority
    }
    uint32_t aspect_ratio_info = bits.Read(4);
    if (aspect_ratio_info == ASPECT_RATIO_EXTENDED_PAR) {
        bits.Skip(8);                            // par_width
        bits.Skip(8);                            // par_height
    }
    bool vol_control_parameters = bits.ReadBit();
    if (vol_control_parameters) {
        bits.Skip(2);                            // chroma_format
        bool low_delay = bits.ReadBit();
        if (!low_delay)
            reorder = true;
        bool vbv_parameters = bits.ReadBit();
        // first_half_bit_rate, marker_bit, latter_half_bit_rate, marker_bit,
        // first_half_vbv_buffer_size, marker_bit, latter_half_vbv_buffer_size,
        // first_half_vbv_occupancy, marker_bit, latter_half_vbv_occupancy, marker_bit
        if (vbv_parameters)
            bits.SkipLong(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1);
    }
    uint32_t video_object_layer_shape = bits.Read(2);
    if (video_object_layer_shape != SHAPE_RECTANGULAR)
        return VOL_HEADER_UNSUPPORTED;
    bits.Skip(1);                                // marker_bit
    int32_t vop_time_increment_resolution = int32_t(bits.Read(16));
    time_resolution = vop_time_increment_resolution ? vop_time_increment_resolution : 1;
    time_bits = BitsFor(time_resolution - 1);
    probe = -2;
    bits.Skip(1);                                // marker_bit
    bool fixed_vop_rate = bits.ReadBit();
    if (fixed_vop_rate)
        bits.Skip(time_bits);                    // fixed_vop_time_increment
    bits.Skip(1);                                // marker_bit
    int32_t video_object_layer_width = int32_t(bits.Read(13));
    bits.Skip(1);                                // marker_bit
    int32_t video_object_layer_height = int32_t(bits.Read(13));
    bits.Skip(1);                                // marker_bit
    if (video_object_layer_width != width || video_object_layer_height != height)
        return VOL_HEADER_OTHER_SIZE;
    bool interlaced = bits.ReadBit();
    if (interlaced)
        return VOL_HEADER_UNSUPPORTED;
    bits.Skip(1);                                // obmc_disable
    uint32_t sprite_enable = bits.Read(video_object_layer_verid == 1 ? 1 : 2);
    if (sprite_enable != 0)
        return VOL_HEADER_UNSUPPORTED;           // static sprites, GMC
    quant_precision = 5;
    bool not_8_bit = bits.ReadBit();
    if (not_8_bit) {
        quant_precision = int32_t(bits.Read(4));
        bits.Skip(4);                            // bits_per_pixel
    }
    quant_type = bits.ReadBit();
    texture_codes = quant_type ? TEXTURE_MPEG : TEXTURE_H263;
    if (quant_type) {
        bool load_intra_quant_mat = bits.ReadBit();
        if (load_intra_quant_mat)
            ReadQuantMatrix(bits, intra_matrix); // intra_quant_mat
        else
            memcpy(intra_matrix, DEFAULT_INTRA_MATRIX, 64);
        bool load_nonintra_quant_mat = bits.ReadBit();
        if (load_nonintra_quant_mat)
            ReadQuantMatrix(bits, inter_matrix); // nonintra_quant_mat
        else
            memcpy(inter_matrix, DEFAULT_INTER_MATRIX, 64);
    }
    if (video_object_layer_verid != 1) {
        bool quarter_sample = bits.ReadBit();
        if (quarter_sample)
            return VOL_HEADER_UNSUPPORTED;
    }
    bool complexity_estimation_disable = bits.ReadBit();
    if (!complexity_estimation_disable)
        return VOL_HEADER_UNSUPPORTED;
    bool resync_marker_disable = bits.ReadBit();
    resync_markers = !resync_marker_disable;
    data_partitioned = bits.ReadBit();
    reversible_vlc = data_partitioned && bits.ReadBit();
    if (video_object_layer_verid != 1) {
        bool newpred_enable = bits.ReadBit();
        if (newpred_enable) {
            bits.Skip(2);                        // requested_upstream_message_type
            bits.Skip(1);                        // newpred_segment_type
            return VOL_HEADER_UNSUPPORTED;
        }
        bool reduced_resolution_vop_enable = bits.ReadBit();
        if (reduced_resolution_vop_enable)
            return VOL_HEADER_UNSUPPORTED;
    }
    bool scalability = bits.ReadBit();
    // hierarchy_type, ref_layer_id (4), ref_layer_sampling_direc, hor_sampling_factor_n (5),
    // hor_sampling_factor_m (5), vert_sampling_factor_n (5), vert_sampling_factor_m (5),
    // enhancement_type
    if (scalability)
        bits.SkipLong(1 + 4 + 1 + 5 + 5 + 5 + 5 + 1);
    // next_start_code: a zero bit, then ones up to the byte boundary (a whole byte when aligned).
    bits.SkipToNextByte();
    SkipUserData();
    return VOL_HEADER_READ;
}

void C_mpeg4_decoder::ParseGroupOfVop()
{
    if (bits.Peek32() != CODE_GROUP_OF_VOP)
        return;
    bits.SkipLong(32);                           // group_of_vop_start_code
    int32_t time_code_hours = int32_t(bits.Read(5));
    int32_t time_code_minutes = int32_t(bits.Read(6));
    bits.Skip(1);                                // marker_bit
    int32_t time_code_seconds = int32_t(bits.Read(6));
    bits.Skip(1);                                // closed_gov
    bits.Skip(1);                                // broken_link
    // The time code restarts the count of whole seconds for the VOPs that follow.
    time_base = time_code_seconds + 60 * (time_code_minutes + 60 * time_code_hours);
}

E_vop_header C_mpeg4_decoder::ParseVopHeader(int32_t &vop_coding_type, bool &vop_coded, bool b_only)
{
    bits.ByteAlign();
    int32_t step = 0;
    while (bits.Peek32() != CODE_VOP) {
        if (++step > VOP_SEARCH_LIMIT)
            return VOP_HEADER_NONE;
        bits.SkipToNextByte();
    }
    bits.SkipLong(32);                           // vop_start_code
    vop_coding_type = int32_t(bits.Read(2));
    // The second VOP of a chunk is read only when it is a B-VOP: anything else changes no state.
    if (b_only && vop_coding_type != VOP_B)
        return VOP_HEADER_NONE;
    // modulo_time_base: a one bit for each whole second, up to a zero bit.
    int32_t seconds = 0;
    while (bits.ReadBit() && !bits.AtEnd())
        ++seconds;
    bits.Skip(1);                                // marker_bit
    int32_t vop_time_increment = int32_t(bits.Read(time_bits));
    if (vop_coding_type != VOP_B) {
        previous_time_base = time_base;
        time_base += seconds;
        int64_t t = time_base * time_resolution + vop_time_increment;
        trd = int32_t(t - reference_time);
        reference_time = t;
    } else {
        int64_t t = (previous_time_base + seconds) * time_resolution + vop_time_increment;
        trb = int32_t(trd - (reference_time - t));
    }
    bits.Skip(1);                                // marker_bit
    vop_coded = bits.ReadBit();
    if (!vop_coded) {
        bits.SkipToNextByte();                   // next_start_code
        return VOP_HEADER_READ;
    }
    uint32_t vop_rounding_type = vop_coding_type == VOP_P ? bits.Read(1) : 0;
    frames.SelectRounding(int32_t(vop_rounding_type));
    uint32_t intra_dc_vlc_thr = bits.Read(3);
    intra_dc_threshold = INTRA_DC_THRESHOLD[intra_dc_vlc_thr];
    if (vop_coding_type == VOP_S)
        return VOP_HEADER_SPRITE;
    int32_t vop_quant = quant_precision > 0 ? int32_t(bits.Read(quant_precision)) : 0;
    // Quantisers outside 1-31 have no DC scaler and would divide by zero: refused.
    if (vop_quant < 1 || vop_quant > 31)
        return VOP_HEADER_REFUSED;
    quantiser = vop_quant;
    if (vop_coding_type != VOP_I) {
        int32_t vop_fcode_forward = int32_t(bits.Read(3));
        fcode_forward = vop_fcode_forward;
        if (vop_fcode_forward == 0)
            return VOP_HEADER_REFUSED;
    }
    if (vop_coding_type == VOP_B) {
        int32_t vop_fcode_backward = int32_t(bits.Read(3));
        fcode_backward = vop_fcode_backward;
        if (vop_fcode_backward == 0)
            return VOP_HEADER_REFUSED;
    }
    return VOP_HEADER_READ;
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
    ahead.SkipLong(stuffing + marker);           // next_resync_marker, resync_marker
    int32_t count = mb_columns * mb_rows;
    int32_t macroblock_number = int32_t(ahead.Read(BitsFor(count - 1)));
    if (macroblock_number != column + mb_columns * row)
        return false;
    bits = ahead;
    int32_t quant_scale = quant_precision > 0 ? int32_t(bits.Read(quant_precision)) : 0;
    if (quant_scale >= 1 && quant_scale <= 31)
        quantiser = quant_scale;
    bool header_extension_code = bits.ReadBit();
    if (header_extension_code) {
        // The header extension repeats the VOP header's timing and codes, which stay in force.
        while (bits.ReadBit() && !bits.AtEnd()) {    // modulo_time_base
        }
        bits.Skip(1);                            // marker_bit
        bits.Skip(time_bits);                    // vop_time_increment
        bits.Skip(1);                            // marker_bit
        int32_t vop_coding_type = int32_t(bits.Read(2));
        bits.Skip(3);                            // intra_dc_vlc_thr
        if (vop_coding_type != VOP_I)
            bits.Skip(3);                        // vop_fcode_forward
        if (vop_coding_type == VOP_B)
            bits.Skip(3);                        // vop_fcode_backward
    }
    packet_start = column + STAMP_PITCH * row;
    return true;
}
