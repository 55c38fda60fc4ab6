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

// A build of the decoder library ("Codec_Kova_PPC.dll" or "Codec_Kova_SP.dll") loaded by name, as the
// player loads it, with its entry points.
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
    bool Load(const char *library, std::string &error)
    {
        std::string path = std::string(KOVA_BUILD_DIR) + "/System/Apps/KovaPlayer/Decoder/" + library;
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

// A video object layer (H.263 quantisation) of the given size. With a resolution of 64 and a fixed
// rate its fields end on a byte boundary.
// partitioning: 0 none, 1 data partitioned, 2 data partitioned with reversible VLC.
inline void PutVol(S_bit_writer &w, int width, int height, bool interlaced = false, int resolution = 25,
                   bool fixed_rate = false, int partitioning = 0, bool resync_markers = false)
{
    int time_bits = 1;
    while ((resolution - 1) >> time_bits)
        ++time_bits;
    w.Put(0x120, 32);
    w.Put(0, 1);          // random_accessible_vol
    w.Put(1, 8);          // simple object
    w.Put(0, 1);          // no layer identifier
    w.Put(1, 4);          // square pixels
    w.Put(0, 1);          // no control parameters
    w.Put(0, 2);          // rectangular
    w.Put(1, 1);
    w.Put(uint32_t(resolution), 16);
    w.Put(1, 1);
    w.Put(fixed_rate, 1);
    if (fixed_rate)
        w.Put(1, time_bits);
    w.Put(1, 1);
    w.Put(uint32_t(width), 13);
    w.Put(1, 1);
    w.Put(uint32_t(height), 13);
    w.Put(1, 1);
    w.Put(interlaced, 1);
    w.Put(1, 1);          // obmc disabled
    w.Put(0, 1);          // no sprites
    w.Put(0, 1);          // 8 bits
    w.Put(0, 1);          // H.263 quantisation
    w.Put(1, 1);          // no complexity estimation
    w.Put(!resync_markers, 1);
    w.Put(partitioning != 0, 1);
    if (partitioning)
        w.Put(partitioning == 2, 1);
    w.Put(0, 1);          // no scalability
    w.Align();
}

// A VOP header (type 0 I, 1 P) with its quantiser and forward fcode, then data_bytes of 0x55 as
// data. time_bits: those of the layer's resolution (5 for 25).
inline void PutVop(S_bit_writer &w, int type, int quantiser, int fcode, int data_bytes, int increment = 1,
                   int time_bits = 5, int intra_dc_vlc_thr = 0)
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
    w.Put(uint32_t(quantiser), 5);
    if (type != 0)
        w.Put(uint32_t(fcode), 3);
    for (int i = 0; i < data_bytes; ++i)
        w.Put(0x55, 8);
}

}    // namespace test_streams
