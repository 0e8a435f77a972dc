// One conversion from an opened source into a target: per stream either a copy of the packets
// (the source codec is the target's and nothing about the picture or the sound changes) or a
// transcoder, slice decryption of our encrypted recordings, and the output sink. Run on the
// handle's worker thread; the controls are read through the flags it is given.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RunControl.h"
#include "Trevox.h"
#include "codec/AudioTranscoder.h"
#include "codec/VideoTranscoder.h"
#include "input/SourceOpener.h"
#include "media/nal/PictureClock.h"
#include "media/rec/SliceDecryptor.h"
#include "mux/SwitchingSink.h"

namespace trevox {

struct JobSettings {
    MEDIA_INFO target{};
    std::string targetPath;
    std::vector<uint8_t> key;  // empty: none given
    int64_t switchBytes = 0;   // live input: start a new file at this size
    bool live = false;         // live input: its files grow under their own names
};

class ConversionJob {
public:
    ConversionJob(OpenedSource source, JobSettings settings);
    ~ConversionJob();

    // Chooses copy or transcode per stream and opens the output; 0 or a TVX_ERR_ code.
    uint32_t Prepare();
    // Converts until the source ends or a stop is asked, then finalises the output. A file
    // source's output keeps its name when the result is 0 (a stop included) or when pictures
    // were written before the failure, otherwise nothing is left under it; a live recording keeps
    // what it recorded. 0 or a TVX_ERR_ code.
    // `progress` follows the work in 0..1 (below 1 until the end).
    uint32_t Run(RunControl& control, std::atomic<float>& progress);

    // The length of the media written so far, in milliseconds: from the first sample written to
    // the end of the last.
    int64_t WrittenMs() const;

    bool CopiesVideo() const { return m_copyVideo; }
    bool CopiesAudio() const { return m_copyAudio; }

private:
    uint32_t PrepareVideo(OutputStreams& streams);
    uint32_t PrepareAudio(OutputStreams& streams);
    uint32_t HandleVideo(AVPacket* packet);
    uint32_t HandleAudio(AVPacket* packet);
    bool SoundWaitsForPicture() const;
    uint32_t HandleWaitingAudio();
    uint32_t Decrypt(AVPacket* packet, bool& skip);
    bool WriteCopy(bool video, AVPacket* packet, AVRational timeBase);
    // The times of a copied picture: its stamps, or ones from its picture order count where the
    // source left them out.
    void PlaceCopiedPicture(const AVPacket& packet, int64_t& pts90k, int64_t& dts90k);
    bool WriteOut(bool video, AVPacket* packet);
    bool WriteLeadingSilence(int64_t until90k);
    void NoteOrigin(int64_t stamp90k);
    // `picture90k` is where the output's first picture is placed, `shown90k` when it is shown.
    void StartAtPicture(int64_t picture90k, int64_t shown90k);
    // Where a sound packet starts as it is written: its decode time when copied, its first
    // heard sample when re-encoded.
    int64_t SoundStart90k(const AVPacket& packet) const;
    bool WriteEncoded(bool video, AVPacket* packet);
    uint32_t EncodeError() const;
    // Whether the source is damaged: cut short (`cutShort`) or holding pictures or sound that could
    // not be read or decoded.
    bool SourceDamaged(bool cutShort) const;
    uint32_t Finish(uint32_t error);
    float Fraction(int64_t stamp90k) const;

    OpenedSource m_source;
    JobSettings m_settings;
    Container m_container = Container::Mp4;
    std::unique_ptr<SwitchingSink> m_sink;
    std::unique_ptr<VideoTranscoder> m_video;
    std::unique_ptr<AudioTranscoder> m_audio;
    std::unique_ptr<media::SliceDecryptor> m_decryptor;
    // Copied H.264/H.265 pictures: the times of those their source left unstamped.
    std::optional<media::PictureClock> m_pictureClock;
    // The source's pictures lack presentation times (AVI) or decode times (a device stream).
    bool m_decodeTimesByOrder = false;
    AVCodecParameters* m_copyVideoPar = nullptr;
    bool m_copyVideo = false;
    bool m_copyAudio = false;
    bool m_haveVideo = false;
    bool m_haveAudio = false;
    bool m_leadWritten = false;         // AVI: the copied sound's leading silence
    AVRational m_frameRate{25, 1};      // the pictures' rate, which steps those without times
    AVRational m_tickRate{25, 1};       // the rate whose ticks every output picture falls on
    int64_t m_origin = AV_NOPTS_VALUE;  // 90 kHz decode time the output starts from
    int64_t m_lastVideoDts = AV_NOPTS_VALUE;
    // Where each re-encoded stream's first output sample sits after the origin (video, audio).
    int64_t m_encodedOffset[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};
    int64_t m_lastStamp = 0;  // newest 90 kHz time written
    // 90 kHz: where the first sample written starts and the last one ends.
    int64_t m_writtenFrom = INT64_MAX;
    int64_t m_writtenTo = INT64_MIN;
    int64_t m_packetsOut = 0;
    int64_t m_picturesOut = 0;
    bool m_encodedWriteFailed = false;
    int64_t m_videoPacketsIn = 0;
    int64_t m_picturesLost = 0;  // read from the source too damaged to hand on
    bool m_keyPictureSeen = false;
    bool m_picturesSkipped = false;  // the source began inside a group
    // 90 kHz: sound before it is not written (its first kept picture, shown; without one, -inf).
    int64_t m_soundFrom = INT64_MIN;
    std::vector<AVPacket*> m_waitingAudio;  // read before the first picture set the origin
    std::vector<uint8_t> m_decrypted;
};

}  // namespace trevox
