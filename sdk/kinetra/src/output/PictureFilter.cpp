/*
 * Runs pictures through a libavfilter graph, one in and one out. Apply builds the graph on first
 * use or after a change of text or size, copies the picture into a reusable frame, pushes it into
 * the buffer source and pulls the result from the sink. Any failure ends in a null result, and a
 * failed build or run also drops the graph, so the next call starts from a new one.
 */
#include "output/PictureFilter.h"

#include <cstring>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

namespace kinetra {
namespace {

// A frame holding a copy of the picture's planes.
bool FillFrame(AVFrame* frame, const Picture& picture)
{
    // The unref comes first: it drops the buffers of an earlier use and clears the fields, which
    // av_frame_get_buffer then needs set.
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = picture.width;
    frame->height = picture.height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        return false;
    }
    // Chroma sides round up, so a picture 5 pixels wide has 3 chroma samples in a row.
    const int widths[3] = {picture.width, (picture.width + 1) / 2, (picture.width + 1) / 2};
    const int rows[3] = {picture.height, (picture.height + 1) / 2, (picture.height + 1) / 2};
    for (int plane = 0; plane < 3; ++plane) {
        const uint8_t* source = picture.planes.Data(plane);
        for (int y = 0; y < rows[plane]; ++y) {
            // Rows are copied singly because the frame's line size may differ from the picture's
            // stride.
            std::memcpy(frame->data[plane] + static_cast<size_t>(y) * frame->linesize[plane],
                        source + static_cast<size_t>(y) * picture.planes.Stride(plane),
                        static_cast<size_t>(widths[plane]));
        }
    }
    return true;
}

}  // namespace

PictureFilter::~PictureFilter()
{
    Reset();
    av_frame_free(&m_frame);
}

void PictureFilter::Reset()
{
    // Freeing the graph also frees its filter contexts, so the source and sink pointers are only
    // cleared.
    avfilter_graph_free(&m_graph);
    m_source = nullptr;
    m_sink = nullptr;
    m_description.clear();
}

bool PictureFilter::Build(const std::string& description, int width, int height)
{
    Reset();
    m_graph = avfilter_graph_alloc();
    if (m_graph == nullptr) {
        return false;
    }
    m_graph->nb_threads = 1;
    // The time base is a millisecond because Apply stamps frames with stampMs.
    const std::string arguments =
        "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
        ":pix_fmt=" + std::to_string(AV_PIX_FMT_YUV420P) + ":time_base=1/1000";
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    bool built = outputs != nullptr && inputs != nullptr &&
                 avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in",
                                              arguments.c_str(), nullptr, m_graph) >= 0 &&
                 avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out",
                                              nullptr, nullptr, m_graph) >= 0;
    if (built) {
        // The names are seen from outside the chain: the source's open output feeds the chain's
        // "in", and the chain's "out" feeds the sink. They are av_strdup copies because
        // avfilter_inout_free frees them.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        // The chain ends in planar 4:2:0 whatever its filters prefer.
        const std::string chain = description + ",format=yuv420p";
        built = avfilter_graph_parse_ptr(m_graph, chain.c_str(), &inputs, &outputs, nullptr) >= 0 &&
                avfilter_graph_config(m_graph, nullptr) >= 0;
    }
    // Parsing leaves in both lists whatever is still unconnected; freeing accepts null, so this
    // serves success and failure alike.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!built) {
        Reset();
        return false;
    }
    m_description = description;
    m_width = width;
    m_height = height;
    return true;
}

PicturePtr PictureFilter::Apply(const PicturePtr& picture, const std::string& description)
{
    if (description.empty()) {
        return picture;
    }
    // A failed Build leaves m_graph null, so the same description is tried again with the next
    // picture.
    if ((m_graph == nullptr || description != m_description || picture->width != m_width ||
         picture->height != m_height) &&
        !Build(description, picture->width, picture->height)) {
        return nullptr;
    }
    if (m_frame == nullptr && (m_frame = av_frame_alloc()) == nullptr) {
        return nullptr;
    }
    if (!FillFrame(m_frame, *picture)) {
        return nullptr;
    }
    m_frame->pts = picture->stampMs;
    // The source takes over the frame's reference and leaves the frame blank, so it can receive
    // the output. A chain that holds a picture back also lands here, since the sink then has
    // nothing to give.
    if (av_buffersrc_add_frame(m_source, m_frame) < 0 ||
        av_buffersink_get_frame(m_sink, m_frame) < 0) {
        Reset();  // a chain that failed once is built afresh for the next picture
        return nullptr;
    }
    std::shared_ptr<Picture> result = m_converter.Convert(m_frame);
    av_frame_unref(m_frame);
    if (!result) {
        return nullptr;
    }
    result->pts = picture->pts;
    result->stampMs = picture->stampMs;
    result->number = picture->number;
    result->keyFrame = picture->keyFrame;
    result->recorderMs = picture->recorderMs;
    return result;
}

}  // namespace kinetra
