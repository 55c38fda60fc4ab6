/*
 * Loads a decoder library, binds its InitCodec and DecodeFrame exports and creates a decoder, all
 * held in one heap record. CreateCodecBinding must succeed before DecodeVideoFrame is called on
 * that record. CloseVideoDecoder deletes the decoder through CloseCodec when the library has it
 * and frees the record, but it never unloads the module.
 */
#include "codec_binding.h"

#include "ce_library_loading.h"
#include "cstr.h"
#include "file.h"
#include "mem_alloc.h"

const char16_t VIDEO_DECODER_LIBRARY[] = u"Codec_Kova_PPC.dll";

namespace {

void FreeBinding(S_codec_library *binding)
{
    MemFree(binding);
}

}  // namespace

S_codec_library *CreateCodecBinding(const char16_t *library_name, int32_t width, int32_t height,
                                    uint32_t fourcc)
{
    S_codec_library *binding = static_cast<S_codec_library *>(MemAlloc(sizeof(S_codec_library)));
    binding->module = nullptr;
    Cstr_w path;
    C_file::GetFullPath(library_name, path);
    binding->module = LoadLibraryW(path.Chars());
    // Nothing is bound yet, so only the record is freed.
    if (!binding->module) {
        FreeBinding(binding);
        return nullptr;
    }
    T_init_codec init = reinterpret_cast<T_init_codec>(GetProcAddressA(binding->module, "InitCodec"));
    T_decode_frame decode = reinterpret_cast<T_decode_frame>(GetProcAddressA(binding->module, "DecodeFrame"));
    // InitCodec runs only when both exports are found, and a null decoder from it counts as a
    // refusal of the width, height or FourCC.
    void *decoder = (init && decode) ? init(width, height, fourcc, PROGRAM_VERSION, 0) : nullptr;
    if (!decoder) {
        // The module is unloaded here because no binding will keep it.
        FreeLibrary(binding->module);
        FreeBinding(binding);
        return nullptr;
    }
    binding->decoder = decoder;
    binding->decode_entry = decode;
    return binding;
}

int32_t DecodeVideoFrame(S_codec_library *binding, const uint8_t *data, int32_t length, S_video_frame *frame,
                         int32_t flags)
{
    // The library writes the plane pointers and the luma stride straight into the frame record,
    // and only the low eight bits of flags reach it.
    return binding->decode_entry(binding->decoder, data, length, &frame->y, &frame->u, &frame->v, &frame->stride,
                                 flags & 0xFF);
}

void CloseVideoDecoder(S_codec_library *binding)
{
    // Looked up now: the library may lack it, and then the decoder is simply not deleted.
    T_close_codec close = reinterpret_cast<T_close_codec>(GetProcAddressA(binding->module, "CloseCodec"));
    if (close)
        close(binding->decoder);
    FreeBinding(binding);
}
