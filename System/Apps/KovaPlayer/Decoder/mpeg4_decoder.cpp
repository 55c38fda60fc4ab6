// The decoder object and the per-chunk control: which headers are read, how a picture is
// dispatched by its coding type, which buffer receives it and which one is shown.
#include "mpeg4_decoder.h"

#include <cstdlib>
#include <cstring>

#include "decoder_tables.h"

namespace {

const uint32_t CODE_STUFFING = 0x1C3;

}    // namespace

C_mpeg4_decoder::C_mpeg4_decoder(int32_t w, int32_t h)
{
    // CreateMpeg4Decoder clears the object before it is constructed.
    frames.Init(w, h);
    reorder = false;
    width = w;
    height = h;
    vop_counter = 0;
    latest_reference = -1;
    stamp_base = 0;
    quantiser = 0;
    level_values_quantiser = -1;
    intra_dc_threshold = 0;
    time_resolution = 30000;
    time_bits = 15;
    b_guard = 0;
    reference_index = 0;
    last_coding_type = VOP_I;
}

C_mpeg4_decoder::~C_mpeg4_decoder()
{
    free(vectors_raw);
    free(partitions);
    frames.Release();
}

void C_mpeg4_decoder::operator delete(void *p) { free(p); }

bool C_mpeg4_decoder::Allocate()
{
    if (!frames.routines_ready)
        return false;
    quant_precision = 5;
    probe = 16;
    quant_type = false;
    texture_codes = TEXTURE_H263;
    reversible_vlc = false;
    if (!frames.AllocateFrames(3))
        return false;
    mb_columns = (width + 15) / 16;
    mb_rows = (height + 15) / 16;
    stamp_bytes = mb_rows * STAMP_PITCH;
    memset(stamps, 0, size_t(stamp_bytes));
    size_t bytes = size_t(mb_rows) * STAMP_PITCH * 16 + 48;
    vectors_raw = malloc(bytes);
    if (!vectors_raw)
        return false;
    memset(vectors_raw, 0, bytes);
    vectors = reinterpret_cast<uint32_t *>((reinterpret_cast<uintptr_t>(vectors_raw) + 31) & ~uintptr_t(31));
    partitions = static_cast<S_partitioned_mb *>(calloc(size_t(mb_rows * mb_columns), sizeof(S_partitioned_mb)));
    if (!partitions)
        return false;
    for (int16_t &v : dc_luma)
        v = 1024;
    for (auto &ring : dc_chroma)
        for (int16_t &v : ring)
            v = 1024;
    memset(luma_top, 0, sizeof luma_top);
    memset(luma_left, 0, sizeof luma_left);
    memset(chroma_top, 0, sizeof chroma_top);
    memset(chroma_left, 0, sizeof chroma_left);
    return true;
}

bool C_mpeg4_decoder::Decode(const uint8_t *data, int32_t length, bool skip_b, S_decoded_picture &picture)
{
    int32_t index;
    if (!data || (length <= 8 && !HoldsCodedVop(data, length))) {
        // The placeholder of a packed stream shows the reference decoded before its B-VOP.
        if (!reference_pending)
            return false;
        reference_pending = false;
        index = reference_index;
    } else {
        index = DecodeVop(data, length, skip_b);
    }
    if (index < 0)
        return false;
    frames.GetPicture(index, &picture.y, &picture.u, &picture.v);
    picture.stride = frames.luma_stride;
    return true;
}

bool C_mpeg4_decoder::HoldsCodedVop(const uint8_t *data, int32_t length) const
{
    for (int32_t i = 0; i + 4 < length; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || data[i + 3] != 0xB6)
            continue;
        // vop_coding_type, modulo_time_base, marker, vop_time_increment, marker, vop_coded.
        S_bit_reader r;
        r.Init(data + i + 4, length - i - 4);
        r.Skip(2);
        while (r.ReadBit() && !r.AtEnd()) {
        }
        r.Skip(1 + time_bits + 1);
        return r.ReadBit();
    }
    return false;
}

int32_t C_mpeg4_decoder::DecodeVop(const uint8_t *data, int32_t length, bool skip_b)
{
    bits.Init(data, length);
    ParseVisualObjectSequence();
    ParseVisualObject();
    E_vol_header vol = ParseVolHeader();
    if (vol == VOL_HEADER_OTHER_SIZE || vol == VOL_HEADER_UNSUPPORTED) {
        // Later chunks of this layer are refused too, until a layer this decoder can read.
        layer_refused = true;
        return -1;
    }
    if (vol == VOL_HEADER_READ)
        layer_refused = false;
    if (layer_refused)
        return -1;
    if (last_coding_type == VOP_B && bits.Peek32() == CODE_STUFFING) {
        bits.SkipLong(32);
        while (bits.Peek(24) != 1 && !bits.AtEnd())
            bits.Skip(8);
    }
    ParseGroupOfVop();
    int32_t result = DecodeNextVop(skip_b, false);
    // A packed chunk: a reference, then the B-VOP that precedes it in display order.
    if (result >= 0 && last_coding_type != VOP_B && bits.BitsConsumed() < bits.BitsInChunk() - 32) {
        int32_t b = DecodeNextVop(skip_b, true);
        if (b >= 0) {
            packed_stream = true;
            reference_pending = true;
            return b;
        }
    }
    return result;
}

// The next VOP of the chunk, or (packed) the B-VOP behind the first one.
int32_t C_mpeg4_decoder::DecodeNextVop(bool skip_b, bool packed)
{
    int32_t type = VOP_I;
    bool coded = false;
    E_vop_header header = ParseVopHeader(type, coded, packed);
    if (header == VOP_HEADER_NONE || header == VOP_HEADER_SPRITE)
        return -1;
    if (header != VOP_HEADER_READ || !coded) {
        last_coding_type = type;
        if (header == VOP_HEADER_READ && reference_pending) {
            // A not-coded VOP in a packed stream: the placeholder of the pending reference.
            reference_pending = false;
            return reference_index;
        }
        return -1;
    }
    if (type != VOP_B)
        reference_pending = false;
    int32_t result = DecodePicture(skip_b, type);
    last_coding_type = type;
    if (result < 0)
        return -1;
    // Consistency probe: until a VOL or an accepted picture shows that this is a stream we read,
    // pictures that do not end where their chunk ends are not shown.
    int64_t distance = bits.BitsConsumed() - bits.BitsInChunk();
    if (!packed && (distance > 32 || distance < -32) && probe >= 0) {
        --probe;
        return -1;
    }
    ++vop_counter;
    if (vop_counter - stamp_base >= 128) {
        for (int32_t i = 0; i < stamp_bytes; ++i) {
            int32_t v = stamps[i] & 0x7F;
            stamps[i] = uint8_t((stamps[i] & STAMP_NOT_INTRA) | (v < 120 ? 0 : v - 120));
        }
        stamp_base += 120;
    }
    probe = -2;
    return result;
}

int32_t C_mpeg4_decoder::DecodePicture(bool skip_b, int32_t type)
{
    int32_t cur = reference_index;
    int32_t n = vop_counter;
    packet_start = 0;
    if (type == VOP_I || type == VOP_P) {
        if (type == VOP_P && n == 0)
            return -1;
        // Output is one reference late with reordering, except in packed streams: there a
        // reference alone in its chunk has no B picture before it and is shown at once.
        int32_t result = reorder && n != 0 && !packed_stream ? cur : cur ^ 1;
        cur ^= 1;
        reference_index = cur;
        latest_reference = n;
        frames.SelectFrames(n, cur, type == VOP_P ? cur ^ 1 : -1, -1);
        if (type == VOP_I) {
            // B-VOPs after an I-VOP predict from the reference before it. That one is the true
            // predecessor in sequential decoding; after a seek (chunks decoded with B pictures
            // skipped) it is not, so they are dropped until the next P-VOP. The I-VOP right after
            // such an I-VOP keeps the guard once more: a seek decodes its key frame for the
            // picture, and when reading resumes at the sound in front of it the same frame comes
            // again, with its own first decode as the reference before it.
            b_guard = skip_b ? 2 : b_guard == 2 ? 1 : 0;
            stamp_base = n;
            memset(stamps, 0, size_t(stamp_bytes));
            DecodeIVop();
        } else {
            b_guard = 0;
            DecodePVop();
        }
        return result;
    }
    if (type == VOP_B) {
        if (n < 2 || b_guard != 0 || skip_b)
            return -1;
        reorder = true;
        frames.SelectFrames(-n, 2, cur ^ 1, cur);
        DecodeBVop();
        return 2;
    }
    return -1;
}

C_mpeg4_decoder *CreateMpeg4Decoder(int32_t width, int32_t height, uint32_t fourcc, int32_t a5)
{
    (void)fourcc;
    (void)a5;
    // Refused before anything is computed from the size. The stamp table holds 64 macroblock
    // rows: taller pictures are refused.
    if (width < 1 || height < 1 || width > MAX_DIMENSION || height > STAMP_ROWS * 16)
        return nullptr;
    void *place = malloc(sizeof(C_mpeg4_decoder));
    if (!place)
        return nullptr;
    memset(place, 0, sizeof(C_mpeg4_decoder));
    C_mpeg4_decoder *d = new (place) C_mpeg4_decoder(width, height);
    if (!d->Allocate()) {
        delete d;
        return nullptr;
    }
    return d;
}

int32_t DivideRounded(int32_t a, int32_t d)
{
    switch (d) {
    case 1:
        return a;
    case 2: case 4: case 8: case 16: case 32: {
        int32_t shift = d == 2 ? 1 : d == 4 ? 2 : d == 8 ? 3 : d == 16 ? 4 : 5;
        return (a + d / 2) >> shift;
    }
    default:
        if (d < 32)
            return int32_t((int64_t(a) * DIVIDE_ROUNDED_MULTIPLIER[d] + 524288) >> 20);
        return a >= 1 ? (a + d / 2) / d : (a - d / 2) / d;
    }
}
