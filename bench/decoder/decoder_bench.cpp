// decoder_bench [--baseline] [--library PATH] IN.avi: decodes every video chunk once with the
// decoder library (loaded by name as the player does). --baseline does everything but the
// DecodeFrame calls, so that the difference of two runs' instruction counts is the decoding alone.
//
// decoder_bench --record LOG [--library PATH] IN.avi: decodes the same way and writes every call
// of the inverse DCT routines and of the DC add (their inputs) to LOG.
// decoder_bench --replay LOG [--only KIND] [--baseline] [--library PATH]: calls the library's own routines again
// on the logged inputs (--baseline: prepares each call without making it), so that the difference
// of two counts is the inverse DCT's share of the decoding alone; --only sparse, full or dc-add
// replays the calls of one kind. The last line printed gives the calls made per kind.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "avi_chunks.h"
#include "ce_library_loading.h"
#include "cehost.h"
#include "mpeg4_decoder.h"

typedef void *(*t_init_codec)(int32_t, int32_t, uint32_t, int32_t, int32_t);
typedef int32_t (*t_decode_frame)(void *, const uint8_t *, int32_t, uint8_t **, uint8_t **, uint8_t **,
                                  int32_t *, int32_t);
typedef void (*t_close_codec)(void *);

namespace {

struct S_library {
    HMODULE module = nullptr;
    t_init_codec init = nullptr;
    t_decode_frame decode = nullptr;
    t_close_codec close = nullptr;
};

bool LoadDecoder(const std::string &library, S_library &l)
{
    char host[PATH_MAX];
    if (!realpath(library.c_str(), host))
        return false;
    std::string folder(host);
    folder = folder.substr(0, folder.rfind('/'));
    setenv("KOVA_DEVICE_ROOT", folder.c_str(), 1);
    unsetenv("KOVA_FRESH_DEVICE");
    std::u16string device_path;
    if (!cehost::DevicePath(host, device_path))
        return false;
    l.module = LoadLibraryW(device_path.c_str());
    if (!l.module)
        return false;
    l.init = reinterpret_cast<t_init_codec>(GetProcAddressA(l.module, "InitCodec"));
    l.decode = reinterpret_cast<t_decode_frame>(GetProcAddressA(l.module, "DecodeFrame"));
    l.close = reinterpret_cast<t_close_codec>(GetProcAddressA(l.module, "CloseCodec"));
    return l.init && l.decode && l.close;
}

// One logged call: the inputs of an inverse DCT (coefficients, column mask, prediction) or of a
// DC add (value, prediction).
enum E_call { CALL_SPARSE, CALL_FULL, CALL_DC_ADD, CALL_KINDS };
const char *const kCallNames[CALL_KINDS] = {"sparse", "full", "dc-add"};

struct S_call {
    uint8_t kind;
    uint8_t has_prediction;
    uint16_t unused;
    uint32_t columns_or_value;
    int16_t coefficients[64];
    uint8_t prediction[64];
};

// The library's routines, replaced by loggers while recording.
FILE *g_log;
void *g_routines[ROUTINE_COUNT];

void Log(int kind, const int16_t *coefficients, uint32_t columns_or_value, const uint8_t *prediction)
{
    S_call c = {};
    c.kind = uint8_t(kind);
    c.has_prediction = prediction != nullptr;
    c.columns_or_value = columns_or_value;
    if (coefficients)
        memcpy(c.coefficients, coefficients, sizeof c.coefficients);
    if (prediction)
        memcpy(c.prediction, prediction, sizeof c.prediction);
    fwrite(&c, sizeof c, 1, g_log);
}

template <int slot, int kind>
void LoggedIdct(int16_t *coefficients, uint8_t *destination, int32_t stride, const uint8_t *prediction,
                uint32_t columns)
{
    Log(kind, coefficients, columns, prediction);
    reinterpret_cast<t_idct_routine>(g_routines[slot])(coefficients, destination, stride, prediction, columns);
}

void LoggedDcAdd(int32_t value, uint8_t *destination, int32_t stride, const uint8_t *prediction)
{
    Log(CALL_DC_ADD, nullptr, uint32_t(value), prediction);
    reinterpret_cast<t_dc_routine>(g_routines[ROUTINE_DC_ADD])(value, destination, stride, prediction);
}

void StartLogging(void *codec)
{
    void **routines = static_cast<C_mpeg4_decoder *>(codec)->frames.routines;
    memcpy(g_routines, routines, sizeof g_routines);
    routines[ROUTINE_IDCT_SPARSE] = reinterpret_cast<void *>(&LoggedIdct<ROUTINE_IDCT_SPARSE, CALL_SPARSE>);
    routines[ROUTINE_IDCT_FULL] = reinterpret_cast<void *>(&LoggedIdct<ROUTINE_IDCT_FULL, CALL_FULL>);
    routines[ROUTINE_DC_ADD] = reinterpret_cast<void *>(&LoggedDcAdd);
}

int Decode(const S_library &l, const std::string &in, bool baseline)
{
    S_avi_video video;
    std::string error;
    if (!ReadAviVideo(in, video, error)) {
        fprintf(stderr, "decoder_bench: %s\n", error.c_str());
        return 1;
    }
    void *codec = l.init(video.width, video.height, video.fourcc, 92, 0);
    if (!codec) {
        fprintf(stderr, "decoder_bench: cannot set up the decoder\n");
        return 1;
    }
    if (g_log)
        StartLogging(codec);
    // The chunks are copied with their 8 zero bytes in both modes.
    int pictures = 0;
    uint32_t touched = 0;
    for (const std::vector<uint8_t> &chunk : video.chunks) {
        std::vector<uint8_t> data(chunk);
        data.resize(chunk.size() + 8, 0);
        uint8_t *y, *u, *v;
        int32_t stride;
        if (baseline)
            touched += data[0];
        else
            pictures += l.decode(codec, data.data(), int32_t(chunk.size()), &y, &u, &v, &stride, 0);
    }
    l.close(codec);
    printf("chunks: %zu pictures: %d%s\n", video.chunks.size(), pictures, touched == 1 ? " " : "");
    return 0;
}

int Replay(const S_library &l, const std::string &log, bool baseline, int only)
{
    FILE *f = fopen(log.c_str(), "rb");
    void *codec = f ? l.init(64, 64, 'x' | 'v' << 8 | 'i' << 16 | 'd' << 24, 0, 0) : nullptr;
    if (!codec) {
        fprintf(stderr, "decoder_bench: cannot replay %s\n", log.c_str());
        return 1;
    }
    void *const *routines = static_cast<C_mpeg4_decoder *>(codec)->frames.routines;
    auto sparse = reinterpret_cast<t_idct_routine>(routines[ROUTINE_IDCT_SPARSE]);
    auto full = reinterpret_cast<t_idct_routine>(routines[ROUTINE_IDCT_FULL]);
    auto dc_add = reinterpret_cast<t_dc_routine>(routines[ROUTINE_DC_ADD]);
    S_call c;
    alignas(16) int16_t coefficients[64];
    alignas(16) uint8_t prediction[64];
    alignas(16) uint8_t destination[16 * 8];
    long calls[CALL_KINDS] = {};
    uint32_t sum = 0;
    while (fread(&c, sizeof c, 1, f) == 1 && c.kind < CALL_KINDS) {
        if (only >= 0 && c.kind != only)
            continue;
        memcpy(coefficients, c.coefficients, sizeof coefficients);
        memcpy(prediction, c.prediction, sizeof prediction);
        const uint8_t *p = c.has_prediction ? prediction : nullptr;
        ++calls[c.kind];
        if (baseline)
            sum += uint32_t(coefficients[0]) + prediction[0];
        else if (c.kind == CALL_DC_ADD)
            dc_add(int32_t(c.columns_or_value), destination, 16, p);
        else
            (c.kind == CALL_FULL ? full : sparse)(coefficients, destination, 16, p, c.columns_or_value);
        sum += destination[0];
    }
    fclose(f);
    l.close(codec);
    printf("calls:");
    for (int k = 0; k < CALL_KINDS; ++k)
        printf(" %s %ld", kCallNames[k], calls[k]);
    printf("%s\n", sum == 1 ? " " : "");
    return 0;
}

}    // namespace

int main(int argc, char **argv)
{
    bool baseline = false;
    int only = -1;
    std::string library, in, record, replay;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--baseline") == 0)
            baseline = true;
        else if (strcmp(argv[i], "--library") == 0 && i + 1 < argc)
            library = argv[++i];
        else if (strcmp(argv[i], "--record") == 0 && i + 1 < argc)
            record = argv[++i];
        else if (strcmp(argv[i], "--replay") == 0 && i + 1 < argc)
            replay = argv[++i];
        else if (strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            for (only = CALL_KINDS; only-- > 0 && strcmp(argv[i + 1], kCallNames[only]) != 0;) {
            }
            ++i;
        }
        else
            in = argv[i];
    }
    char self[PATH_MAX];
    if (library.empty() && realpath("/proc/self/exe", self)) {
        library = self;
        library = library.substr(0, library.rfind('/')) + "/Codec_Kova_PPC.dll";
    }
    S_library l;
    if ((in.empty() && replay.empty()) || !LoadDecoder(library, l)) {
        fprintf(stderr, "usage: decoder_bench [--baseline] [--library PATH] [--record LOG] IN.avi\n"
                        "       decoder_bench --replay LOG [--baseline] [--library PATH]\n");
        return 1;
    }
    if (!replay.empty())
        return Replay(l, replay, baseline, only);
    if (!record.empty() && !(g_log = fopen(record.c_str(), "wb"))) {
        fprintf(stderr, "decoder_bench: cannot write %s\n", record.c_str());
        return 1;
    }
    int result = Decode(l, in, baseline);
    if (g_log && fclose(g_log) != 0)
        result = 1;
    return result;
}
