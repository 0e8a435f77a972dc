// A libavfilter chain over pictures: the chain is described in the filter-graph text ("eq=...,
// hue=...", "v360=..."), built for the picture size and rebuilt whenever the text or the size
// changes. One picture in, one picture out. Not thread-safe: one per user.
#pragma once

#include <string>

#include "decode/Picture.h"
#include "decode/PictureConverter.h"

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

namespace kinetra {

class PictureFilter {
public:
    PictureFilter() = default;
    ~PictureFilter();
    PictureFilter(const PictureFilter&) = delete;
    PictureFilter& operator=(const PictureFilter&) = delete;

    // `picture` through the chain `description`; the picture itself for an empty description,
    // null when the chain cannot be built or fails. The result keeps the picture's place.
    PicturePtr Apply(const PicturePtr& picture, const std::string& description);
    // Drops the chain and what its filters remember of earlier pictures.
    void Reset();

private:
    bool Build(const std::string& description, int width, int height);

    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    AVFrame* m_frame = nullptr;
    std::string m_description;
    int m_width = 0;
    int m_height = 0;
    PictureConverter m_converter;
};

}  // namespace kinetra
