// m4vdec IN.avi OUT.yuv [--library PATH]: decodes the AVI's video chunks with the decoder library,
// loaded by name and bound by export name as the player does, and writes every picture that
// DecodeFrame hands out, in order, as raw I420 (Y, U, V planes without padding).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "avi_chunks.h"
#include "ce_library_loading.h"
#include "cehost.h"

namespace {

typedef void *(*t_init_codec)(int32_t, int32_t, uint32_t, int32_t, int32_t);
typedef int32_t (*t_decode_frame)(void *, const uint8_t *, int32_t, uint8_t **, uint8_t **, uint8_t **,
                                  int32_t *, int32_t);
typedef void (*t_close_codec)(void *);

// Prints the message to stderr and returns 1, so main can return its result directly as the exit
// status.
int Fail(const std::string &message)
{
    fprintf(stderr, "m4vdec: %s\n", message.c_str());
    return 1;
}

// Keeps everything before the last slash: "/opt/x/m4vdec" gives "/opt/x", "/x" gives an empty
// string, and a bare name with no slash gives ".".
std::string Folder(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// realpath fails when the path does not exist, so a false result also means the file or folder is
// missing.
bool Absolute(const std::string &path, std::string &out)
{
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer))
        return false;
    out = buffer;
    return true;
}

// Writes only width bytes from each row and skips the rest of the stride, so the output rows carry
// no padding.
void WritePlane(FILE *f, const uint8_t *plane, int32_t stride, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y)
        fwrite(plane + y * stride, 1, size_t(width), f);
}

}    // namespace

int main(int argc, char **argv)
{
    std::string library, in, out;
    // A trailing "--library" with no value after it is not an option; it is taken as IN or OUT
    // like any other argument.
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--library") == 0 && i + 1 < argc)
            library = argv[++i];
        else if (in.empty())
            in = argv[i];
        else if (out.empty())
            out = argv[i];
        else
            return Fail("usage: m4vdec IN.avi OUT.yuv [--library PATH]");
    }
    if (in.empty() || out.empty())
        return Fail("usage: m4vdec IN.avi OUT.yuv [--library PATH]");

    std::string host_library;
    if (library.empty()) {
        std::string self;
        // Without --library, the library is looked for next to the running executable, which
        // /proc/self/exe resolves to.
        if (!Absolute("/proc/self/exe", self))
            return Fail("cannot find the program folder");
        library = Folder(self) + "/Codec_Kova_PPC.dll";
    }
    if (!Absolute(library, host_library))
        return Fail("no library " + library);
    // The library's folder stands for the device with the program folder.
    setenv("KOVA_DEVICE_ROOT", Folder(host_library).c_str(), 1);
    unsetenv("KOVA_FRESH_DEVICE");
    std::u16string device_path;
    // LoadLibraryW below is given this device path, not the host path.
    if (!cehost::DevicePath(host_library, device_path))
        return Fail(library + " is not on the device");

    S_avi_video video;
    std::string error;
    if (!ReadAviVideo(in, video, error))
        return Fail(error);

    HMODULE module = LoadLibraryW(device_path.c_str());
    if (!module)
        return Fail("cannot load " + host_library);
    auto init = reinterpret_cast<t_init_codec>(GetProcAddressA(module, "InitCodec"));
    auto decode = reinterpret_cast<t_decode_frame>(GetProcAddressA(module, "DecodeFrame"));
    auto close = reinterpret_cast<t_close_codec>(GetProcAddressA(module, "CloseCodec"));
    if (!init || !decode || !close)
        return Fail("the library lacks an export");
    void *codec = init(video.width, video.height, video.fourcc, 92, 0);
    if (!codec)
        return Fail("InitCodec refused the stream");

    FILE *f = fopen(out.c_str(), "wb");
    if (!f)
        return Fail("cannot write " + out);
    // Chroma planes round up for odd sizes, so a 175x99 picture gives 88x50 U and V planes.
    const int32_t cw = (video.width + 1) / 2, ch = (video.height + 1) / 2;
    int pictures = 0;
    for (const std::vector<uint8_t> &chunk : video.chunks) {
        // The player hands each chunk over with 8 zero bytes behind it.
        std::vector<uint8_t> data(chunk);
        // The padding bytes are not counted in the length passed to decode, which still gets
        // int32_t(chunk.size()).
        data.resize(chunk.size() + 8, 0);
        uint8_t *y, *u, *v;
        int32_t stride;
        // A zero result means no picture came out for this chunk, so nothing is written and the
        // count stays the same.
        if (!decode(codec, data.data(), int32_t(chunk.size()), &y, &u, &v, &stride, 0))
            continue;
        WritePlane(f, y, stride, video.width, video.height);
        // U and V use half the luma stride, as the decoder hands out only one stride.
        WritePlane(f, u, stride / 2, cw, ch);
        WritePlane(f, v, stride / 2, cw, ch);
        ++pictures;
    }
    close(codec);
    // A buffered write error may only show up at fclose, so its result decides the exit status
    // after the count is printed.
    bool written = fclose(f) == 0;
    printf("pictures: %d\n", pictures);
    return written ? 0 : Fail("cannot write " + out);
}
