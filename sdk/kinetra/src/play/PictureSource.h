// The pictures of one medium in order, for the play thread: demuxes and decodes forward, numbers
// each picture (counting on from the one before, or by its time stamp where the count is lost, as
// while B pictures are skipped; pictures their container left unstamped get one from PictureTimes),
// keeps the recent ones so that stepping back is served from memory, and seeks by decoding from
// the key picture before the target. Audio met on the way goes to the audio sink. It holds a seat
// in the decoders' share of the cores; when its decoder's share has halved or doubled since it
// opened, a new decoder takes the stream from the next key picture it can start from, and gives
// pictures once the old one has given every picture it holds. Play thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "decode/AudioDecoder.h"
#include "decode/DecoderShare.h"
#include "decode/Picture.h"
#include "decode/PictureConverter.h"
#include "decode/SpareDecoder.h"
#include "decode/VideoDecoder.h"
#include "play/FrameIndex.h"
#include "play/PictureTimes.h"
#include "play/RecentPictures.h"
#include "play/RecordingExtensions.h"
#include "play/StepBackBudget.h"

struct AVFrame;
struct AVPacket;

namespace kinetra {

class Demuxer;

class PictureSource {
public:
    using IndexGetter = std::function<std::shared_ptr<const FrameIndex>()>;
    using AudioSink = std::function<void(const AudioBlock&)>;
    // The hardware decoder failed and decoding went on in software.
    using EngineFallback = std::function<void()>;
    // The pictures kept for stepping back once the user steps, seeks or plays backward share
    // `kept` (the library's budget) with every other port: a step back decodes the group before
    // the shown picture, keeping the second or so before it, and the steps after it are shown
    // from there; once they have passed that, the group is decoded again keeping all the run may
    // hold, and again each time the steps have passed what it kept.
    PictureSource(std::shared_ptr<Demuxer> demuxer, IndexGetter index, bool hardware,
                  AudioSink audio, EngineFallback fallback,
                  std::shared_ptr<const PortSettings> settings,
                  RecordingExtensions::Events extensionEvents, StepBackBudget& kept,
                  DecoderShare& share = DecoderShare::Process());
    ~PictureSource();
    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;

    // False when the medium has a video stream that cannot be decoded.
    bool Open();
    bool IsHardware() const { return m_video != nullptr && m_video->IsHardware(); }
    double FrameRate() const { return m_frameRate; }
    int64_t StampMsOf(int64_t pts) const;
    // Audio is handed on only while this is set (normal forward play).
    void SetAudioEnabled(bool enabled) { m_audioEnabled = enabled; }
    // While set, every picture is decoded whatever the B-picture setting, Next gives exactly the
    // picture after the current one, and the recent pictures are kept for stepping back: steps,
    // seeks and backward play must land on the picture they name.
    void SetExact(bool exact);
    // Asked at each picture that a step or seek decodes on its way to its target: once it answers
    // true the decode gives up and the step or seek finds no picture. A stopping player uses it,
    // so that its stop does not wait for a whole group to be decoded.
    void SetGiveUp(std::function<bool()> giveUp) { m_giveUp = std::move(giveUp); }

    // The picture after `current` (the first one when `current` is negative); null at the end.
    PicturePtr Next(int64_t current);
    // The picture before `current`; null at the start or without a file index. The pictures
    // decoded on the way are kept for the steps back after it.
    PicturePtr Previous(int64_t current);
    // A seek keeps only the picture it lands on: what it decodes on the way costs a copy each to
    // keep, which would make a seek far slower than decoding its group.
    PicturePtr SeekToNumber(uint32_t number);
    PicturePtr SeekToMs(int64_t ms);
    // Consecutive decoding failures since the last picture.
    int DecodeFailures() const { return m_decodeFailures; }
    // The frame threads the decoder giving the pictures now was opened with.
    int DecoderThreads() const { return m_video != nullptr ? m_video->Threads() : 0; }
    // How many times a target was decoded from its group's key picture, and what is kept for
    // steps back: seams for tests.
    uint64_t GroupDecodes() const { return m_groupDecodes; }
    const RecentPictures& Kept() const { return m_recent; }

private:
    PicturePtr DecodeNext();
    bool ReceivePicture(PicturePtr& out);
    bool FeedPacket();
    bool GivenUp() const { return m_giveUp && m_giveUp(); }
    // Picture `number`, decoded from its group's key picture (or by its time without an index).
    PicturePtr DecodeTo(uint32_t number);
    // A seek's `decode`, keeping none of the pictures it passes but the one it lands on.
    PicturePtr Land(const std::function<PicturePtr()>& decode);
    PicturePtr DecodeRange(uint32_t target);
    PicturePtr DecodeFromGroupOf(uint32_t target);
    PicturePtr DecodeToPts(int64_t pts);
    void Reposition(const FrameIndex::Group& group);
    // `keyPts`: the time of the key picture decoding starts from, AV_NOPTS_VALUE when unknown.
    void ResetDecoding(int64_t keyPts);
    bool TakeVideoPacket(const AVPacket* packet);
    void SendVideoPacket(const AVPacket* packet);
    // Whether a new decoder is to take over, for the decoder's share of the cores.
    bool Rebalances() const;
    // Whether a new decoder can take over at `packet` and lose nothing.
    bool StartsCleanAt(const AVPacket* packet) const;
    // The decoder that takes the video packets.
    VideoDecoder& Fed() const;
    // Follows the port's B-picture setting.
    void SkipBPictures();
    void ReadRecorderTime(const AVPacket* packet, const media::RecordingMetadata& metadata);
    void StampRecorderTime(Picture& picture);
    static int64_t StartRecorderMs(int64_t creationUs);
    uint32_t NumberFor(int64_t pts) const;
    // The time stamp that picture `number` has at the frame rate.
    int64_t PtsOfNumber(int64_t number) const;
    // Keeps `picture` for steps back as far as it serves them; the picture to hand on.
    PicturePtr Remember(const PicturePtr& picture);
    // Whether a picture that a decode up to m_rangeTarget passes is to be kept.
    bool KeptOnTheWay(const Picture& picture) const;
    void FallBackToSoftware();

    std::shared_ptr<Demuxer> m_demuxer;
    IndexGetter m_index;
    const bool m_hardware;
    AudioSink m_audioSink;
    EngineFallback m_fallback;
    std::shared_ptr<const PortSettings> m_settings;
    RecordingExtensions::Events m_extensionEvents;
    std::function<bool()> m_giveUp;
    std::unique_ptr<RecordingExtensions> m_extensions;
    DecoderShare& m_share;
    DecoderShare::Seat m_seat;              // with the video decoder
    std::unique_ptr<VideoDecoder> m_video;  // gives the pictures
    // From a key picture on, the decoder that takes over once m_video has given the pictures
    // before it; null otherwise.
    std::unique_ptr<VideoDecoder> m_nextVideo;
    SpareDecoder m_spare;                 // opens the new decoders and closes the old ones
    std::optional<PictureTimes> m_times;  // with the video decoder
    std::unique_ptr<AudioDecoder> m_audio;
    PictureConverter m_converter;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    double m_frameRate = 25.0;
    int64_t m_startPts = 0;
    bool m_draining = false;
    bool m_audioEnabled = true;
    int64_t m_nextNumber = -1;   // number of the next decoded picture, -1 when unknown
    bool m_waitKey = false;      // after a seek: drop video until the wanted key picture
    uint32_t m_keysToSkip = 0;   // key pictures to pass over before that one
    int64_t m_wantedKeyPts = 0;  // while m_waitKey: that one's time stamp, or AV_NOPTS_VALUE
    int m_decodeFailures = 0;
    bool m_skippingB = false;
    bool m_exact = false;
    int64_t m_lastNumber = -1;       // number of the last decoded picture
    bool m_guessedPlace = false;     // the last decoded picture had neither stamp nor count
    std::deque<int64_t> m_keyTimes;  // recorder times of key pictures sent, not yet decoded
    int64_t m_markRecorderMs = -1;   // the last key picture's recorder time
    int64_t m_markStampMs = 0;       // and its time stamp
    int64_t m_startRecorderMs = -1;  // the container's start time, -1 when it has none
    RecentPictures m_recent;         // a run of consecutive pictures ending at the last decoded
    int64_t m_rangeTarget = -1;      // while decoding a group up to a picture: its number
    size_t m_rangeKeeps = 0;         // and how many pictures before it are kept at most
    int64_t m_keptGroup = -1;  // the key picture of the group last decoded for steps, else -1
    bool m_passing = false;          // while a seek decodes: the pictures are not kept
    uint64_t m_groupDecodes = 0;
};

}  // namespace kinetra
