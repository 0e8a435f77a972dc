// What the conversion layer keeps of a library's failure: the step and code of the first one,
// the layer's code it maps to, and the library's own words for it.
#include <cerrno>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/error.h>
}

#include "LibraryFailure.h"
#include "Trevox.h"
#include "mux/AvFormatSink.h"

namespace {

// A container that refuses the streams it is given is told as such, with the muxer's words, and
// not as a folder or a disk that cannot take the file.
TEST(LibraryFailure, AContainerRefusingItsStreamsIsTheContainersFailure)
{
    trevox::TakeLibraryFailure();
    AVCodecParameters* sound = avcodec_parameters_alloc();
    ASSERT_NE(sound, nullptr);
    sound->codec_type = AVMEDIA_TYPE_AUDIO;
    sound->codec_id = AV_CODEC_ID_PCM_S16LE;  // which MP4 does not carry
    sound->sample_rate = 8000;
    av_channel_layout_default(&sound->ch_layout, 1);
    trevox::OutputStreams streams;
    streams.audio = sound;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("trevox_refused_" + std::to_string(::getpid()) + ".mp4"))
                                 .string();
    {
        trevox::AvFormatSink sink(trevox::Container::Mp4);
        EXPECT_FALSE(sink.Open(path, streams));
    }
    std::filesystem::remove(path);
    avcodec_parameters_free(&sound);
    const trevox::LibraryFailure failure = trevox::TakeLibraryFailure();
    EXPECT_EQ(failure.step, trevox::FailedStep::Mux);
    EXPECT_EQ(trevox::LayerCodeOf(failure, TVX_ERR_OPEN_TARGET), TVX_ERR_MUX);
    EXPECT_FALSE(trevox::CauseOf(failure).empty());
}

// The first failure is the cause: what fails after it follows from it.
TEST(LibraryFailure, TheFirstFailureIsKeptUntilTaken)
{
    trevox::TakeLibraryFailure();
    EXPECT_EQ(trevox::NotedLayerCode(TVX_ERR_ENCODE), TVX_ERR_ENCODE);
    trevox::NoteSystemFailure(trevox::FailedStep::Write, ENOSPC);
    trevox::NoteLibraryFailure(trevox::FailedStep::Mux, AVERROR(EINVAL));
    EXPECT_EQ(trevox::NotedLayerCode(TVX_ERR_ENCODE), TVX_ERR_WRITE);
    EXPECT_EQ(trevox::CauseOf(trevox::TakeLibraryFailure()), "No space left on device");
    EXPECT_EQ(trevox::PeekLibraryFailure().step, trevox::FailedStep::None);
}

}  // namespace
