/*
 * Opens three FFmpeg shared libraries at run time and fills one table of function pointers from
 * them. LoadFFmpeg runs LoadAll once per process and remembers its answer, and FF hands out the
 * table that callers go through. The table is written only when every lookup succeeded, so it is
 * either complete or still all null.
 */
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "FFmpeg.h"

namespace Quenza {

namespace {

FFmpegApi gApi;
bool gLoaded = false;

#define QUENZA_TEXT(x) #x
// QUENZA_TEXT is a separate step so that the version macro is expanded before # turns it into
// text; with # applied here, the soname would end in the macro's name instead of its number.
#define QUENZA_SONAME(lib, major) "lib" lib ".so." QUENZA_TEXT(major)

// The libraries stay loaded for the life of the process: decoders and pooled
// codec objects may outlive any point at which they could be closed.
void* Open(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

template <typename F>
bool Resolve(void* library, const char* name, F& out)
{
    // F is deduced from the table's field, which has the type declared in the FFmpeg header; dlsym
    // itself matches the name only.
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

bool LoadAll()
{
    void* avutil = Open(QUENZA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR));
    void* avcodec = Open(QUENZA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR));
    void* swscale = Open(QUENZA_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR));
    // The sonames carry the major versions of the headers compiled against, so a host that has
    // only another major fails here.
    if (!avutil || !avcodec || !swscale)
        return false;
    FFmpegApi api;
    bool ok = true;
    // Resolve stands left of && so that it runs even after an earlier miss; once false, ok stays
    // false.
    ok = Resolve(avcodec, "avcodec_find_decoder", api.avcodec_find_decoder) && ok;
    ok = Resolve(avcodec, "avcodec_alloc_context3", api.avcodec_alloc_context3) && ok;
    ok = Resolve(avcodec, "avcodec_open2", api.avcodec_open2) && ok;
    ok = Resolve(avcodec, "avcodec_free_context", api.avcodec_free_context) && ok;
    ok = Resolve(avcodec, "avcodec_send_packet", api.avcodec_send_packet) && ok;
    ok = Resolve(avcodec, "avcodec_receive_frame", api.avcodec_receive_frame) && ok;
    ok = Resolve(avcodec, "avcodec_flush_buffers", api.avcodec_flush_buffers) && ok;
    ok = Resolve(avcodec, "avcodec_default_get_buffer2", api.avcodec_default_get_buffer2) && ok;
    ok = Resolve(avcodec, "av_packet_alloc", api.av_packet_alloc) && ok;
    ok = Resolve(avcodec, "av_packet_free", api.av_packet_free) && ok;
    ok = Resolve(avcodec, "av_packet_unref", api.av_packet_unref) && ok;
    ok = Resolve(avutil, "av_buffer_alloc", api.av_buffer_alloc) && ok;
    ok = Resolve(avutil, "av_buffer_ref", api.av_buffer_ref) && ok;
    ok = Resolve(avutil, "av_buffer_unref", api.av_buffer_unref) && ok;
    ok = Resolve(avutil, "av_buffer_is_writable", api.av_buffer_is_writable) && ok;
    ok = Resolve(avutil, "av_frame_alloc", api.av_frame_alloc) && ok;
    ok = Resolve(avutil, "av_frame_free", api.av_frame_free) && ok;
    ok = Resolve(avutil, "av_frame_unref", api.av_frame_unref) && ok;
    ok = Resolve(avutil, "av_frame_ref", api.av_frame_ref) && ok;
    ok = Resolve(avutil, "av_frame_get_buffer", api.av_frame_get_buffer) && ok;
    ok = Resolve(avutil, "av_frame_copy_props", api.av_frame_copy_props) && ok;
    ok = Resolve(avutil, "av_pix_fmt_desc_get", api.av_pix_fmt_desc_get) && ok;
    ok = Resolve(avutil, "av_read_image_line2", api.av_read_image_line2) && ok;
    ok = Resolve(avutil, "av_image_fill_linesizes", api.av_image_fill_linesizes) && ok;
    ok = Resolve(swscale, "sws_getCachedContext", api.sws_getCachedContext) && ok;
    ok = Resolve(swscale, "sws_freeContext", api.sws_freeContext) && ok;
    ok = Resolve(swscale, "sws_setColorspaceDetails", api.sws_setColorspaceDetails) && ok;
    ok = Resolve(swscale, "sws_getCoefficients", api.sws_getCoefficients) && ok;
    ok = Resolve(swscale, "sws_scale", api.sws_scale) && ok;
    if (ok)
        gApi = api;
    return ok;
}

}  // namespace

bool LoadFFmpeg()
{
    static std::once_flag once;
    // Concurrent first callers wait here until gLoaded and gApi are set, so both can be read
    // without a lock afterwards.
    std::call_once(once, [] { gLoaded = LoadAll(); });
    return gLoaded;
}

const FFmpegApi& FF() { return gApi; }

}  // namespace Quenza
