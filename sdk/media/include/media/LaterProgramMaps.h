// The layers that demux a transport stream file through libavformat (playback, conversion) take
// the streams a later program map announces (a camera's recording whose sound starts seconds after
// its pictures, a recording joined from a part without sound). The TS demuxer ends its probe once
// each program has a map, so a stream that only a later map names is neither probed nor chosen;
// read with every map, the probe runs to the reader's own bounds (probe size, analysis time) and
// finds it, as ffmpeg's own tools read. A live source cannot use it: its probe would wait on the
// peer for those bounds before the first picture goes on. Any thread.
#pragma once

struct AVDictionary;

namespace media {

// Adds the demuxer option to the options of avformat_open_input; other demuxers leave it unused.
void ReadEveryProgramMap(AVDictionary** options);

}  // namespace media
