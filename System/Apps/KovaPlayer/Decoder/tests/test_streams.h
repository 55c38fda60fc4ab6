// Helpers of the decoder tests: small streams made with ffmpeg, their video chunks, and synthetic
// headers written bit by bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_streams {

// An AVI of testsrc2 made once in the build folder (written under a temporary name and renamed:
// the runs on the two processors may make it at the same time). Empty on failure.
inline std::string MakeAvi(const std::string &name, const std::string &size, int frames, const std::string &options)
{
    std::string folder = std::string(KOVA_BUILD_DIR) + "/decoder-fixtures";
    mkdir(folder.c_str(), 0777);
    std::string path = folder + "/" + name + ".avi";
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
        return path;
    std::string temp = path + ".tmp" + std::to_string(getpid());
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=25 -frames:v " +
                          std::to_string(frames) + " -threads 1 -vtag XVID " + options + " -f avi '" + temp + "'";
    if (system(command.c_str()) != 0 || rename(temp.c_str(), path.c_str()) != 0)
        return std::string();
    return path;
}

inline uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The "00dc" chunks of the movi list, in file order.
inline std::vector<std::vector<uint8_t>> VideoChunks(const std::string &path)
{
    std::vector<std::vector<uint8_t>> chunks;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return chunks;
    std::vector<uint8_t> d;
    uint8_t b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        d.insert(d.end(), b, b + n);
    fclose(f);
    for (size_t i = 0; i + 8 <= d.size(); ++i) {
        if (d[i] == 'm' && d[i + 1] == 'o' && d[i + 2] == 'v' && d[i + 3] == 'i') {
            size_t p = i + 4;
            while (p + 8 <= d.size() && !(d[p] == 'i' && d[p + 1] == 'd' && d[p + 2] == 'x')) {
                uint32_t size = Le32(&d[p + 4]);
                if (p + 8 + size > d.size())
                    break;
                if (d[p] == '0' && d[p + 1] == '0' && d[p + 2] == 'd')
                    chunks.emplace_back(d.begin() + long(p + 8), d.begin() + long(p + 8 + size));
                p += 8 + size + (size & 1);
            }
            break;
        }
    }
    return chunks;
}

// A build of the decoder library loaded from its path (KOVA_PRODUCT(Codec_Kova_PPC) or
// KOVA_PRODUCT(Codec_Kova_SP), build_product.h), with its entry points.
struct S_codec_library {
    typedef void *(*t_init_codec)(int32_t, int32_t, uint32_t, int32_t, int32_t);
    typedef int32_t (*t_decode_frame)(void *, const uint8_t *, int32_t, uint8_t **, uint8_t **, uint8_t **,
                                      int32_t *, int32_t);
    typedef void (*t_close_codec)(void *);
    void *module = nullptr;
    t_init_codec init = nullptr;
    t_decode_frame decode = nullptr;
    t_close_codec close = nullptr;

    // False with the loader's message in error.
    bool Load(const char *path, std::string &error)
    {
        module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            error = dlerror();
            return false;
        }
        init = reinterpret_cast<t_init_codec>(dlsym(module, "InitCodec"));
        decode = reinterpret_cast<t_decode_frame>(dlsym(module, "DecodeFrame"));
        close = reinterpret_cast<t_close_codec>(dlsym(module, "CloseCodec"));
        error = "missing exports";
        return init && decode && close;
    }
    ~S_codec_library()
    {
        if (module)
            dlclose(module);
    }
};

// MSB-first bit writer for synthetic headers.
struct S_bit_writer {
    std::vector<uint8_t> bytes;
    int bits = 0;
    void Put(uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= uint8_t(0x80 >> (bits % 8));
            ++bits;
        }
    }
    // next_start_code: a zero bit, then ones up to the byte boundary (a whole byte when aligned).
    void Align()
    {
        int n = 8 - bits % 8;
        Put((1u << (n - 1)) - 1, n);
    }
};

// The fields of a video object layer header, as the standard orders them. The defaults are a
// simple-profile layer this decoder reads: rectangular, 25 ticks a second, H.263 quantisation.
struct S_vol_fields {
    int width = 16;
    int height = 16;
    int verid = 0;                    // video_object_layer_verid; 0: no is_object_layer_identifier
    bool extended_par = false;        // aspect_ratio_info 15, with par_width and par_height
    int low_delay = -1;               // -1: no vol_control_parameters
    bool vbv_parameters = false;
    int shape = 0;                    // video_object_layer_shape
    int resolution = 25;              // vop_time_increment_resolution
    bool fixed_rate = false;
    bool interlaced = false;
    int sprite_enable = 0;            // 1 bit with verid 1 (or none), 2 bits otherwise
    int quant_precision = 5;          // another value sets not_8_bit
    bool quant_type = false;
    // With quant_type: the values loaded in zigzag order (a list under 64 ends with a 0); empty
    // takes the default matrix.
    std::vector<uint8_t> intra_matrix;
    std::vector<uint8_t> nonintra_matrix;
    bool quarter_sample = false;      // written with verid 2 only, as are newpred and reduced_resolution
    bool complexity_estimation_disable = true;
    bool resync_markers = false;
    int partitioning = 0;             // 0 none, 1 data partitioned, 2 data partitioned with reversible VLC
    bool newpred = false;
    bool reduced_resolution = false;
    bool scalability = false;
};

inline int TimeBitsOf(int resolution)
{
    int time_bits = 1;
    while ((resolution - 1) >> time_bits)
        ++time_bits;
    return time_bits;
}

inline void PutQuantMatrix(S_bit_writer &w, const std::vector<uint8_t> &values)
{
    w.Put(!values.empty(), 1);        // load_..._quant_mat
    for (uint8_t v : values)
        w.Put(v, 8);
}

// The layer header up to and with next_start_code.
inline void PutVolFields(S_bit_writer &w, const S_vol_fields &f)
{
    w.Put(0x120, 32);
    w.Put(0, 1);          // random_accessible_vol
    w.Put(1, 8);          // simple object
    w.Put(f.verid != 0, 1);
    if (f.verid) {
        w.Put(uint32_t(f.verid), 4);
        w.Put(1, 3);      // priority
    }
    w.Put(f.extended_par ? 15 : 1, 4);    // aspect_ratio_info: extended or square pixels
    if (f.extended_par)
        w.Put(0x0C0B, 16);
    w.Put(f.low_delay >= 0, 1);
    if (f.low_delay >= 0) {
        w.Put(1, 2);      // chroma_format 4:2:0
        w.Put(uint32_t(f.low_delay), 1);
        w.Put(f.vbv_parameters, 1);
        if (f.vbv_parameters) {
            // Each half of the bit rate, the first of the buffer size: 15 bits and a marker.
            for (int i = 0; i < 3; ++i)
                w.Put(0x2AAA << 1 | 1, 16);
            w.Put(0x5, 3);                  // latter_half_vbv_buffer_size
            w.Put(0x2AA << 1 | 1, 12);      // first_half_vbv_occupancy, marker
            w.Put(0x2AAA << 1 | 1, 16);     // latter_half_vbv_occupancy, marker
        }
    }
    w.Put(uint32_t(f.shape), 2);
    w.Put(1, 1);
    w.Put(uint32_t(f.resolution), 16);
    w.Put(1, 1);
    w.Put(f.fixed_rate, 1);
    if (f.fixed_rate)
        w.Put(1, TimeBitsOf(f.resolution));
    w.Put(1, 1);
    w.Put(uint32_t(f.width), 13);
    w.Put(1, 1);
    w.Put(uint32_t(f.height), 13);
    w.Put(1, 1);
    w.Put(f.interlaced, 1);
    w.Put(1, 1);          // obmc disabled
    w.Put(uint32_t(f.sprite_enable), f.verid > 1 ? 2 : 1);
    w.Put(f.quant_precision != 5, 1);
    if (f.quant_precision != 5) {
        w.Put(uint32_t(f.quant_precision), 4);
        w.Put(8, 4);      // bits_per_pixel
    }
    w.Put(f.quant_type, 1);
    if (f.quant_type) {
        PutQuantMatrix(w, f.intra_matrix);
        PutQuantMatrix(w, f.nonintra_matrix);
    }
    if (f.verid > 1)
        w.Put(f.quarter_sample, 1);
    w.Put(f.complexity_estimation_disable, 1);
    w.Put(!f.resync_markers, 1);
    w.Put(f.partitioning != 0, 1);
    if (f.partitioning)
        w.Put(f.partitioning == 2, 1);
    if (f.verid > 1) {
        w.Put(f.newpred, 1);
        if (f.newpred)
            w.Put(0, 3);  // requested_upstream_message_type, newpred_segment_type
        w.Put(f.reduced_resolution, 1);
    }
    w.Put(f.scalability, 1);
    if (f.scalability)
        w.Put(0x5A5A5A5, 27);    // hierarchy and sampling fields
    w.Align();
}

// A video object layer of the given size, with the other fields of f. With a resolution of 64 and a
// fixed rate its fields end on a byte boundary.
inline void PutVol(S_bit_writer &w, int width, int height, S_vol_fields f = S_vol_fields())
{
    f.width = width;
    f.height = height;
    PutVolFields(w, f);
}

// A VOP header (type 0 I, 1 P) with its quantiser and forward fcode, then data_bytes of 0x55 as
// data. time_bits: those of the layer's resolution (5 for 25).
inline void PutVop(S_bit_writer &w, int type, int quantiser, int fcode, int data_bytes, int increment = 1,
                   int time_bits = 5, int intra_dc_vlc_thr = 0, int quant_precision = 5)
{
    w.Put(0x1B6, 32);
    w.Put(uint32_t(type), 2);
    w.Put(0, 1);          // modulo_time_base
    w.Put(1, 1);
    w.Put(uint32_t(increment), time_bits);
    w.Put(1, 1);
    w.Put(1, 1);          // coded
    if (type == 1)
        w.Put(0, 1);      // rounding
    w.Put(uint32_t(intra_dc_vlc_thr), 3);
    w.Put(uint32_t(quantiser), quant_precision);
    if (type != 0)
        w.Put(uint32_t(fcode), 3);
    for (int i = 0; i < data_bytes; ++i)
        w.Put(0x55, 8);
}

}    // namespace test_streams
