// What a port knows about the medium it has open, from the moment it is opened: where its bytes
// come from, how long it is and where its recorder time starts. Plain data, guarded by the port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kinetra {

class Demuxer;
class IndexBuilder;
class RtpIngest;
class StreamBuffer;

struct OpenedMedium {
    bool isStream = false;
    bool realTime = false;
    std::string path;
    int64_t startOffset = 0;       // bytes before the stream (the media header of a recording)
    std::string formatName;        // forced demuxer, empty to probe
    int64_t durationMs = 0;        // as the container states it
    int64_t openingMs = 0;         // the length before the index is read
    uint32_t openingPictures = 0;  // the pictures before the index is read, 0 when not counted
    double frameRate = 25.0;
    int width = 0;
    int height = 0;
    int64_t startPts = 0;  // first time stamp of the video (or audio) stream
    int timeBaseNum = 1;   // that stream's time base
    int timeBaseDen = 1000;
    int64_t recorderStartUs = 0;  // recorder time of the first picture, 0 when unknown
    int audioSampleRate = 0;      // as a stream's media header gives them, 0 unknown
    int audioChannels = 0;
    std::shared_ptr<Demuxer> demuxer;       // files
    std::unique_ptr<IndexBuilder> indexer;  // files
    std::shared_ptr<StreamBuffer> buffer;   // streams
    std::shared_ptr<RtpIngest> rtp;         // streams of whole RTP packets
    size_t bufferSize = 0;
};

}  // namespace kinetra
