#pragma once
#include <cstdint>
#include <vector>

#include "FFmpeg.h"
#include "PictureWriter.h"
#include "Quenza/PictureBuffer.h"

namespace Quenza {

// Places the rows of a picture that its codec decodes in jobs of one 16-line
// macroblock row (DNxHD: job n for row n, each field of an interlaced picture
// in turn) in the destination as the jobs end, while the samples are still in
// the processor's caches, instead of in one pass over the picture after the
// decode. A progressive picture's jobs even write into one small band buffer
// instead of the picture's own rows, so that the decode does not stream the
// whole picture through memory once more than the destination.
//
// The codec's context takes its buffers and runs its jobs through the placer
// (PrepareContext before it opens, ContextOpened after). Each decode of one
// picture lies between Begin and End; then Placed tells whether the rows
// placed came from the picture the codec gave, so that only the rest is
// written, and MustDecodeAgain whether the picture's own rows were not written
// and the placed ones are not all of them (the codec then decodes it again
// with Begin(nullptr)).
class MacroblockRowPlacer {
public:
    explicit MacroblockRowPlacer(PictureWriter& writer) : mWriter(writer) {}
    MacroblockRowPlacer(const MacroblockRowPlacer&) = delete;
    MacroblockRowPlacer& operator=(const MacroblockRowPlacer&) = delete;

    void PrepareContext(AVCodecContext& context);
    void ContextOpened(AVCodecContext& context);

    // A decode into the destination (null: nothing is placed) with the options
    // the picture will be written with.
    void Begin(const PictureBuffer* destination, const WriteOptions& options);
    void End();
    bool MustDecodeAgain(const AVFrame& picture) const;
    bool Placed(const AVFrame& picture, const WriteOptions& options) const;
    // One flag per destination row: set when the row is in place.
    const std::vector<std::uint8_t>& PlacedRows() const { return mRows.placed; }

private:
    static int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags);
    static int RunJobs(AVCodecContext* context, int (*job)(AVCodecContext*, void*, int, int), void* argument,
                       int* results, int count);
    void JobStarts(int pass, int job, int count);
    void JobDone(int pass, int job, bool succeeded);
    void EndRedirect();

    struct RowPlacement {
        const PictureBuffer* destination = nullptr;
        AVFrame* frame = nullptr;  // the picture the codec took a buffer for
        int passes = 0;            // job passes run on it: one per field
        bool placing = false;
        // The jobs write into `band` instead of the picture's rows.
        bool redirected = false;
        // The picture as its first job saw it: the decoded picture must be the same.
        std::uint8_t* data[3] = {};
        int linesize[3] = {};
        int width = 0, height = 0, format = -1;
        bool interlaced = false;
        std::vector<std::uint8_t> placed;  // per destination row
        std::vector<std::uint8_t> band;    // the band buffer: rows of each plane
    };

    PictureWriter& mWriter;
    WriteOptions mOptions;
    RowPlacement mRows;
};

}  // namespace Quenza
