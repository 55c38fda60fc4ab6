// Synthetic data-partitioned streams for the decoder tests: the same macroblocks written once with
// the normal TCOEF codes and once with the reversible ones, with or without video packets. The
// codes are taken from the decoder's own tables (the readers of those are tested on their own).
#pragma once

#include <random>
#include <vector>

#include "decoder_tables.h"
#include "mpeg4_decoder.h"
#include "test_streams.h"

namespace test_streams {

struct S_event {
    bool last;
    int run;
    int level;    // signed
};

// The code of a value of one of the decoder's small tables (looked up by BITS bits).
template <int SIZE>
void PutSmallCode(S_bit_writer &w, const S_vlc_table<SIZE> &t, int bits, int value)
{
    for (int index = 0; index < SIZE; ++index)
        if (t.e[index].length != 0 && t.e[index].value == value) {
            w.Put(uint32_t(index) >> (bits - t.e[index].length), t.e[index].length);
            return;
        }
    ADD_FAILURE() << "no code for " << value;
}

// A fixed-length escape of the normal codes: last, run, level as the standard writes them.
inline void PutEscape(S_bit_writer &w, bool last, int run, int level)
{
    w.Put(0x3, 7);        // 0000 011
    w.Put(3, 2);
    w.Put(last, 1);
    w.Put(uint32_t(run), 6);
    w.Put(1, 1);
    w.Put(uint32_t(level) & 0xFFF, 12);
    w.Put(1, 1);
}

// The short code of an event found in the decoder's normal table, or the escape.
inline void PutTcoef(S_bit_writer &w, bool intra, const S_event &e)
{
    const S_tcoef_table &t = intra ? INTRA_TCOEF : INTER_TCOEF;
    int magnitude = e.level < 0 ? -e.level : e.level;
    for (int index = 0; magnitude < TCOEF_ESCAPE_LEVEL && index < TCOEF_TABLE_SIZE; ++index) {
        uint32_t entry = t.codes[index];
        int length = int(entry >> 12);
        if (length != 0 && int(entry & 31) == magnitude && int(entry >> 5 & 127) == e.run + 64 * e.last) {
            w.Put(uint32_t(index) >> (12 - length), length);
            w.Put(e.level < 0, 1);
            return;
        }
    }
    PutEscape(w, e.last, e.run, e.level);
}

// The reversible escape: 0000 1, last, run, marker, level (11 bits), marker, 0000, sign.
inline void PutReversibleEscape(S_bit_writer &w, const S_event &e)
{
    w.Put(1, 5);
    w.Put(e.last, 1);
    w.Put(uint32_t(e.run), 6);
    w.Put(1, 1);
    w.Put(uint32_t(e.level < 0 ? -e.level : e.level), 11);
    w.Put(1, 1);
    w.Put(0, 4);
    w.Put(e.level < 0, 1);
}

inline void PutBitString(S_bit_writer &w, const char *bits)
{
    for (const char *c = bits; *c; ++c)
        w.Put(*c == '1', 1);
}

// The reversible code of an event from the decoder's list, or the escape.
inline void PutReversible(S_bit_writer &w, bool intra, const S_event &e)
{
    int magnitude = e.level < 0 ? -e.level : e.level;
    for (int i = 0; i < RVLC_CODE_COUNT; ++i) {
        const uint8_t *event = intra ? RVLC_CODES[i].intra : RVLC_CODES[i].inter;
        if (event[0] == e.last && event[1] == e.run && event[2] == magnitude) {
            PutBitString(w, RVLC_CODES[i].bits);
            w.Put(e.level < 0, 1);
            return;
        }
    }
    PutReversibleEscape(w, e);
}

struct S_test_mb {
    int type;            // MB_NOT_CODED, MB_INTER or MB_INTRA
    int cbp;             // block 0 is 32
    bool ac_pred;
    int dc[6];           // intra DC differentials, -7..7
    int mvd[2];          // inter: -1..1 (fcode 1)
    std::vector<S_event> blocks[6];
};

// Random macroblocks of an I-VOP (all intra) or a P-VOP (some not coded, some intra). Events
// include escapes of both kinds (runs and levels beyond the short codes, up to max_level).
inline std::vector<S_test_mb> RandomMacroblocks(std::mt19937 &random, int count, bool intra_vop, int max_level = 227)
{
    std::vector<S_test_mb> mbs(static_cast<size_t>(count));
    for (S_test_mb &m : mbs) {
        unsigned kind = random() % 10;
        m.type = intra_vop || kind < 2 ? MB_INTRA : kind < 4 ? MB_NOT_CODED : MB_INTER;
        if (m.type == MB_NOT_CODED)
            continue;
        m.cbp = int(random() % 64);
        m.ac_pred = random() % 2;
        for (int b = 0; b < 6; ++b)
            m.dc[b] = int(random() % 15) - 7;
        for (int &v : m.mvd)
            v = int(random() % 3) - 1;
        for (int b = 0; b < 6; ++b) {
            if (!(m.cbp & (32 >> b)))
                continue;
            int position = m.type == MB_INTRA ? 1 : 0;
            int n = 1 + int(random() % 8);
            for (int i = 0; i < n && position < 64; ++i) {
                S_event e;
                unsigned r = random() % 16;
                e.run = r < 12 ? int(random() % 4) : int(random() % 45);
                if (position + e.run > 63)
                    e.run = 63 - position;
                int magnitude = r < 10   ? 1 + int(random() % 3)
                                : r < 14 ? 1 + int(random() % 27)
                                         : 28 + int(random() % unsigned(max_level - 27));
                e.level = random() % 2 ? -magnitude : magnitude;
                position += e.run + 1;
                e.last = i == n - 1 || position >= 64;
                m.blocks[b].push_back(e);
            }
        }
    }
    return mbs;
}

inline void PutMotionComponent(S_bit_writer &w, int v)
{
    if (v == 0) {
        w.Put(1, 1);
    } else {
        w.Put(1, 2);
        w.Put(v < 0, 1);
    }
}

inline void PutDc(S_bit_writer &w, int b, int v)
{
    int magnitude = v < 0 ? -v : v;
    int size = magnitude == 0 ? 0 : magnitude < 2 ? 1 : magnitude < 4 ? 2 : 3;
    static const char *const LUMA_DC_SIZE_CODES[] = {"011", "11", "10", "010"};
    static const char *const CHROMA_DC_SIZE_CODES[] = {"11", "10", "01", "001"};
    PutBitString(w, b < 4 ? LUMA_DC_SIZE_CODES[size] : CHROMA_DC_SIZE_CODES[size]);
    if (size)
        w.Put(uint32_t(v > 0 ? v : v + (1 << size) - 1), size);
}

// A data-partitioned I-VOP (type 0) or P-VOP (1, fcode 1), its blocks in reversible or normal
// codes, a video packet every packet_mbs macroblocks (0: one packet). Intra DC: in the DC VLC of
// the first two partitions (intra_dc_vlc_thr 0), or with dc_in_texture as the first coefficient
// of each coded block (intra_dc_vlc_thr 7; the level is the differential, or 1 for 0).
inline void PutPartitionedVop(S_bit_writer &w, int type, int quantiser, const std::vector<S_test_mb> &mbs,
                              bool reversible, int packet_mbs, int increment, bool dc_in_texture = false)
{
    const int count = int(mbs.size());
    PutVop(w, type, quantiser, 1, 0, increment, 5, dc_in_texture ? 7 : 0);
    int number_bits = 1;
    while ((count - 1) >> number_bits)
        ++number_bits;
    for (int first = 0; first < count;) {
        int n = packet_mbs ? std::min(packet_mbs, count - first) : count - first;
        if (first > 0) {
            w.Align();
            w.Put(1, 17);    // resync marker: 16 zeros and a one (fcode 1)
            w.Put(uint32_t(first), number_bits);
            w.Put(uint32_t(quantiser), 5);
            w.Put(0, 1);     // no header extension
        }
        for (int i = first; i < first + n; ++i) {
            const S_test_mb &m = mbs[size_t(i)];
            if (type == 1) {
                w.Put(m.type == MB_NOT_CODED, 1);
                if (m.type == MB_NOT_CODED)
                    continue;
                PutSmallCode(w, MCBPC_INTER_TABLE, 9, m.type + 16 * (m.cbp & 3));
                if (m.type == MB_INTER)
                    for (int v : m.mvd)
                        PutMotionComponent(w, v);
            } else {
                PutSmallCode(w, MCBPC_INTRA_TABLE, 9, MB_INTRA + 16 * (m.cbp & 3));
                for (int b = 0; b < 6 && !dc_in_texture; ++b)
                    PutDc(w, b, m.dc[b]);
            }
        }
        if (type == 1)
            w.Put(0x1F001, 17);    // motion marker
        else
            w.Put(0x6B001, 19);    // DC marker
        for (int i = first; i < first + n; ++i) {
            const S_test_mb &m = mbs[size_t(i)];
            if (m.type == MB_NOT_CODED)
                continue;
            if (m.type == MB_INTRA)
                w.Put(m.ac_pred, 1);
            PutSmallCode(w, CBPY_TABLE, 6, m.type == MB_INTRA ? m.cbp >> 2 : 15 - (m.cbp >> 2));
            if (type == 1 && m.type == MB_INTRA && !dc_in_texture)
                for (int b = 0; b < 6; ++b)
                    PutDc(w, b, m.dc[b]);
        }
        for (int i = first; i < first + n; ++i) {
            const S_test_mb &m = mbs[size_t(i)];
            for (int b = 0; b < 6; ++b) {
                std::vector<S_event> events = m.blocks[b];
                if (dc_in_texture && m.type == MB_INTRA && !events.empty())
                    events.insert(events.begin(), S_event{false, 0, m.dc[b] ? m.dc[b] : 1});
                for (const S_event &e : events) {
                    if (reversible)
                        PutReversible(w, m.type == MB_INTRA, e);
                    else
                        PutTcoef(w, m.type == MB_INTRA, e);
                }
            }
        }
        first += n;
    }
    w.Align();
}

// A stream of chunks: the layer header with an I-VOP, then P-VOPs, each with the same macroblocks
// whichever codes are chosen (the random generator is seeded alike).
inline std::vector<std::vector<uint8_t>> PartitionedStream(int width, int height, int chunks, bool reversible,
                                                           bool packets, uint32_t seed, int max_level = 227,
                                                           bool dc_in_texture = false)
{
    std::mt19937 random(seed);
    const int count = ((width + 15) / 16) * ((height + 15) / 16);
    std::vector<std::vector<uint8_t>> stream;
    for (int c = 0; c < chunks; ++c) {
        S_bit_writer w;
        S_vol_fields f;
        f.partitioning = reversible ? 2 : 1;
        f.resync_markers = packets;
        if (c == 0)
            PutVol(w, width, height, f);
        std::vector<S_test_mb> mbs = RandomMacroblocks(random, count, c == 0, max_level);
        int quantiser = 2 + int(random() % 20);
        PutPartitionedVop(w, c == 0 ? 0 : 1, quantiser, mbs, reversible, packets ? 1 + count / 3 : 0, 1 + c % 24,
                          dc_in_texture);
        stream.push_back(w.bytes);
    }
    return stream;
}

}    // namespace test_streams
