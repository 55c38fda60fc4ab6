// decoder_bench [--baseline] [--library PATH] IN.avi: decodes every video chunk once with the
// decoder library (loaded by name as the player does). --baseline does everything but the
// DecodeFrame calls, so that the difference of two runs' instruction counts is the decoding alone.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "avi_chunks.h"
#include "ce_library_loading.h"
#include "cehost.h"

typedef void *(*t_init_codec)(int32_t, int32_t, uint32_t, int32_t, int32_t);
typedef int32_t (*t_decode_frame)(void *, const uint8_t *, int32_t, uint8_t **, uint8_t **, uint8_t **,
                                  int32_t *, int32_t);
typedef void (*t_close_codec)(void *);

int main(int argc, char **argv)
{
    bool baseline = false;
    std::string library, in;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--baseline") == 0)
            baseline = true;
        else if (strcmp(argv[i], "--library") == 0 && i + 1 < argc)
            library = argv[++i];
        else
            in = argv[i];
    }
    char self[PATH_MAX];
    if (library.empty() && realpath("/proc/self/exe", self)) {
        library = self;
        library = library.substr(0, library.rfind('/')) + "/Codec_Kova_PPC.dll";
    }
    char host[PATH_MAX];
    if (in.empty() || !realpath(library.c_str(), host)) {
        fprintf(stderr, "usage: decoder_bench [--baseline] [--library PATH] IN.avi\n");
        return 1;
    }
    std::string folder(host);
    folder = folder.substr(0, folder.rfind('/'));
    setenv("KOVA_DEVICE_ROOT", folder.c_str(), 1);
    unsetenv("KOVA_FRESH_DEVICE");
    std::u16string device_path;
    S_avi_video video;
    std::string error;
    if (!cehost::DevicePath(host, device_path) || !ReadAviVideo(in, video, error)) {
        fprintf(stderr, "decoder_bench: %s\n", error.c_str());
        return 1;
    }
    HMODULE module = LoadLibraryW(device_path.c_str());
    auto init = module ? reinterpret_cast<t_init_codec>(GetProcAddressA(module, "InitCodec")) : nullptr;
    auto decode = module ? reinterpret_cast<t_decode_frame>(GetProcAddressA(module, "DecodeFrame")) : nullptr;
    auto close = module ? reinterpret_cast<t_close_codec>(GetProcAddressA(module, "CloseCodec")) : nullptr;
    void *codec = init ? init(video.width, video.height, video.fourcc, 92, 0) : nullptr;
    if (!codec || !decode || !close) {
        fprintf(stderr, "decoder_bench: cannot set up the decoder\n");
        return 1;
    }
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
            pictures += decode(codec, data.data(), int32_t(chunk.size()), &y, &u, &v, &stride, 0);
    }
    close(codec);
    printf("chunks: %zu pictures: %d%s\n", video.chunks.size(), pictures, touched == 1 ? " " : "");
    return 0;
}
