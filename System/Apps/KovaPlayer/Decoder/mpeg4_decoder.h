// C_mpeg4_decoder: one MPEG-4 Part 2 video stream (rectangular, progressive; I, P and B VOPs),
// decoded one compressed chunk at a time into the frame store's buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bit_reader.h"
#include "frame_store.h"

// The planes of the returned picture, lent from the decoder's frame buffers.
struct S_decoded_picture {
    uint8_t *y;
    uint8_t *u;
    uint8_t *v;
    int32_t stride;     // luma; the chroma planes have half of it
    int32_t unused;
};

class C_video_decoder {
public:
    virtual bool Decode(const uint8_t *data, int32_t length, bool skip_b, S_decoded_picture &picture) = 0;
    virtual ~C_video_decoder() {}
};

// First row (positions 1-7) or column (8, 16, ... 56) of an intra block, as quantised levels,
// with the quantiser of its macroblock (for the rescaling of AC prediction).
struct S_ac_store {
    int16_t level[7];
    int16_t quantiser;
};

enum E_vop_type { VOP_I, VOP_P, VOP_B, VOP_S };
// What the layer header reader found.
enum E_vol_header {
    VOL_HEADER_READ = 0,
    VOL_HEADER_ABSENT_1BX_NEXT = 1,     // no layer header; a start code of the 0x000001Bx family next
    VOL_HEADER_ABSENT = 2,              // no layer header, and something else next
    VOL_HEADER_OTHER_SIZE = 3,          // a layer of another size than the decoder's
    VOL_HEADER_UNSUPPORTED = 4,         // a layer with a tool this decoder lacks
};
// What the VOP header reader found.
enum E_vop_header {
    VOP_HEADER_NONE = -1,               // no VOP start code searched out, or (b_only) a VOP left unread
    VOP_HEADER_READ = 0,
    VOP_HEADER_SPRITE = 4,              // an S-VOP
    VOP_HEADER_REFUSED = 5,             // a quantiser outside 1-31 or an fcode of 0
};
// The codes and quantisation of the blocks being read: MPEG quantisation adds 1, reversible codes
// (data-partitioned I- and P-VOPs of a layer with reversible_vlc) 2.
enum E_texture_codes { TEXTURE_H263, TEXTURE_MPEG, TEXTURE_REVERSIBLE, TEXTURE_REVERSIBLE_MPEG };
enum { NEIGHBOUR_LEFT = 1, NEIGHBOUR_TOP = 2, NEIGHBOUR_TOP_LEFT = 4 };
// Macroblock types of I- and P-VOPs (MCBPC), and a not-coded one.
enum E_mb_type { MB_INTER, MB_INTER_Q, MB_INTER4V, MB_INTRA, MB_INTRA_Q, MB_NOT_CODED = 7 };

// One macroblock of a data-partitioned video packet between its partitions.
struct S_partitioned_mb {
    uint8_t type;
    uint8_t cbp;
    uint8_t quantiser;
    uint8_t ac_pred;
    int16_t dc[6];            // intra DC differentials read with the DC VLC
};

enum {
    INTRA_EDGES_READ = 0x100,     // with the columns of an intra block: its first row or column got levels
    STAMP_ROWS = 64,              // macroblock rows the stamp table can hold (1024 lines)
    STAMP_PITCH = 128,
    STAMP_NOT_INTRA = 0x80,
    LUMA_DC_PITCH = 257,          // block columns + the slot left of column 0
    CHROMA_DC_PITCH = 129,
    MAX_DIMENSION = 2048,
};

class C_mpeg4_decoder : public C_video_decoder {
public:
    C_mpeg4_decoder(int32_t width, int32_t height);
    ~C_mpeg4_decoder() override;
    bool Allocate();
    bool Decode(const uint8_t *data, int32_t length, bool skip_b, S_decoded_picture &picture) override;

    static void *operator new(size_t, void *place) { return place; }
    static void operator delete(void *p);

    // Buffer index of the picture to show, or -1.
    int32_t DecodeVop(const uint8_t *data, int32_t length, bool skip_b);
    // Whether a chunk holds a VOP header with vop_coded set (a short chunk without one is a
    // placeholder, and is not parsed).
    bool HoldsCodedVop(const uint8_t *data, int32_t length) const;
    int32_t DecodeNextVop(bool skip_b, bool packed);

    // Stream headers.
    void ParseVisualObjectSequence();
    void SkipUserData();
    void ParseVisualObject();
    E_vol_header ParseVolHeader();
    void ParseGroupOfVop();
    E_vop_header ParseVopHeader(int32_t &vop_coding_type, bool &vop_coded, bool b_only);
    // When a video packet begins at this macroblock, reads its header (the quantiser and
    // packet_start change) and returns true.
    bool StartsVideoPacket(int32_t column, int32_t row, int32_t type);

    // Macroblock layer.
    int32_t DecodePicture(bool skip_b, int32_t type);
    void DecodeIVop();
    void DecodePVop();
    void DecodeBVop();
    template <bool PACKETS> void IVopLoop();
    template <bool PACKETS> void PVopLoop();
    template <bool PACKETS> void BVopLoop();
    void DecodePartitionedVop(int32_t type);
    // Reads the partitions of one packet from macroblock first on; returns its macroblock count.
    int32_t ReadPartitions(int32_t type, int32_t first);
    void NotCodedMacroblock(int32_t column, int32_t row);
    // Not-coded and intra macroblocks of a P-VOP have zero vectors.
    void ClearVectors(int32_t column, int32_t row)
    {
        uint32_t *entry = vectors + (column + STAMP_PITCH * row) * 4;
        entry[0] = entry[1] = entry[2] = entry[3] = 0;
    }
    void IntraMacroblockOfPVop(int32_t column, int32_t row, int32_t cbp);
    // The motion vectors are in the vector table.
    void InterMacroblock(int32_t column, int32_t row, bool four_vectors, int32_t cbp);
    void ReadMacroblockVectors(int32_t column, int32_t row, int32_t type);
    uint32_t PredictMotionVector(int32_t column, int32_t row, int32_t block) const;
    uint32_t DecodeMotionVector(int32_t column, int32_t row, int32_t block);
    void DecodeDirectMacroblock(int32_t index, uint32_t delta, int32_t cbp);

    // Coefficients and intra prediction.
    void DecodeIntraMacroblock(int32_t column, int32_t row, int32_t cbp);
    // One block's coefficients, dequantised, into block; returns the columns that hold values.
    uint32_t DecodeIntraBlock(int32_t column, int32_t row, int32_t b, int32_t cbp);
    void DecodeInterBlocks(int32_t cbp, bool b_vop);
    void ResetIntraPredictors(int32_t column, int32_t row);
    int32_t ReadIntraDc(int32_t block);
    // Both return the extent (last scan position + 1) and add the columns that got values (and for
    // an intra block INTRA_EDGES_READ when its first row or column got one).
    int32_t ReadInterCoefficients(int16_t *block, uint32_t &columns);
    int32_t ReadIntraCoefficients(int16_t *block, int32_t scan, int32_t start, int32_t &sum, uint32_t &columns);
    // H.263 dequantisation by level (1-30) at the current quantiser: 2 x quantiser x level + qadd.
    const int32_t *LevelValues();
    // The same with reversible codes.
    __attribute__((noinline)) int32_t ReadReversibleInterCoefficients(int16_t *block, uint32_t &columns);
    __attribute__((noinline)) int32_t ReadReversibleIntraCoefficients(int16_t *block, int32_t scan, int32_t start,
                                                                      int32_t &sum, uint32_t &columns);

    S_frame_store frames;
    S_bit_reader bits;
    bool reorder;
    int32_t quant_precision;
    int32_t width;
    int32_t height;
    bool ac_pred;
    int32_t vop_counter;
    int32_t latest_reference;
    uint8_t stamps[STAMP_ROWS * STAMP_PITCH];
    int32_t stamp_bytes;
    int32_t stamp_base;
    int32_t mb_columns;
    int32_t mb_rows;
    int32_t quantiser;
    int32_t intra_dc_threshold;
    int32_t fcode_forward;
    int32_t fcode_backward;
    alignas(16) int16_t block[64];
    int32_t level_values[32];
    int32_t level_values_quantiser;    // the quantiser of level_values, -1 before the first block

    // Timing: the time base (whole seconds) and the times of the references, in resolution ticks.
    int32_t time_resolution;
    int32_t time_bits;
    int64_t time_base;
    int64_t previous_time_base;
    int64_t reference_time;
    int32_t trd;                  // between the two latest references
    int32_t trb;                  // from the earlier reference to the current B-VOP
    int32_t probe;
    bool quant_type;              // MPEG quantisation with matrices
    uint8_t texture_codes;        // E_texture_codes
    bool reversible_vlc;          // the layer's partitioned VOPs code their blocks reversibly
    bool layer_refused;           // the latest VOL used a tool this decoder lacks
    uint32_t *vectors;            // four per macroblock of the latest P-VOP
    void *vectors_raw;
    int32_t b_guard;              // B-VOPs are dropped while not 0 (after a seek's I-VOP)
    int32_t reference_index;
    uint8_t intra_matrix[64];
    uint8_t inter_matrix[64];
    int16_t dc_luma[4 * LUMA_DC_PITCH];
    int16_t dc_chroma[2][2 * CHROMA_DC_PITCH];
    S_ac_store luma_top[256];
    S_ac_store luma_left[2];
    S_ac_store chroma_top[2][128];
    S_ac_store chroma_left[2];
    int32_t last_coding_type;
    // Packed streams carry a B-VOP behind the reference it precedes in display order; that
    // reference is shown by the placeholder chunk that follows. A stream is taken for packed once
    // its user data says so or a chunk held a reference and a B-VOP.
    bool reference_pending;
    bool packed_stream;
    // Macroblock index (column + 128 x row) of the first macroblock of the current video packet:
    // prediction does not reach macroblocks before it.
    int32_t packet_start;
    bool resync_markers;          // the layer may have video packets
    bool data_partitioned;        // its I- and P-VOPs are data partitioned
    S_partitioned_mb *partitions; // one per macroblock
    const int16_t *partition_dc;  // DC differentials of the intra macroblock, or null (read in line)
    // Neighbours of the intra macroblock being decoded that its prediction may use.
    uint32_t intra_neighbours;
};

// Inline: a library call costs more than the 16 double-word stores. Written out, since the compiler
// turns such a loop into a call of memset.
inline void ClearBlock(int16_t *block)
{
    uint64_t *p = reinterpret_cast<uint64_t *>(block);
    p[0] = p[1] = p[2] = p[3] = p[4] = p[5] = p[6] = p[7] = 0;
    p[8] = p[9] = p[10] = p[11] = p[12] = p[13] = p[14] = p[15] = 0;
}

C_mpeg4_decoder *CreateMpeg4Decoder(int32_t width, int32_t height, uint32_t fourcc, int32_t a5);
int32_t DivideRounded(int32_t a, int32_t d);
