// The layer's buffers on the decoding path, reached directly: the stream bytes between the host
// and the demuxer, the pooled pixel bytes that decoded pictures are made of, and the pooled
// images that the pictures are shown as.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "StampedClip.h"
#include "TestSurface.h"
#include "decode/PictureConverter.h"
#include "decode/PixelPool.h"
#include "decode/VideoDecoder.h"
#include "input/Demuxer.h"
#include "input/FileByteSource.h"
#include "input/StreamBuffer.h"
#include "output/FramePresenter.h"
#include "output/ImageConverter.h"

using namespace std::chrono_literals;
using kinetra::PixelPool;
using kinetra::StreamBuffer;

namespace {

// The values wrap after 255, so in a block of 600 bytes that starts at 0 the bytes at 0, 256 and
// 512 are all 0.
std::vector<uint8_t> Counting(size_t size, uint8_t from)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}

TEST(KinetraStreamBuffer, ReadsGiveThePushedBytesInOrderWhateverTheSizes)
{
    const size_t blockSizes[] = {1, 188, 65536, 3, 4000};
    const int readSizes[] = {1, 7, 188, 4096, 100000};
    std::vector<uint8_t> pushed;
    for (const int readSize : readSizes) {
        SCOPED_TRACE(readSize);
        // The five blocks come to 69,728 bytes, well below this capacity of 1,048,576, so every
        // push fits before the first read.
        StreamBuffer buffer(1 << 20);
        pushed.clear();
        for (size_t i = 0; i < std::size(blockSizes); ++i) {
            // The blocks start at 0, 31, 62, 93 and 124, so blocks that are swapped or given twice
            // show up in the comparison.
            const std::vector<uint8_t> block =
                Counting(blockSizes[i], static_cast<uint8_t>(i * 31));
            ASSERT_TRUE(buffer.Push(block.data(), block.size()));
            pushed.insert(pushed.end(), block.begin(), block.end());
        }
        std::vector<uint8_t> read;
        std::vector<uint8_t> chunk(static_cast<size_t>(readSize));
        // Stops exactly at the last pushed byte. The buffer is not closed, so one more read would
        // wait for bytes that never come.
        while (read.size() < pushed.size()) {
            // A read may give fewer bytes than asked for, for example at the end of a block; the
            // test requires only at least one and no more than the request.
            const int n = buffer.Read(chunk.data(), readSize);
            ASSERT_GT(n, 0);
            ASSERT_LE(n, readSize);
            read.insert(read.end(), chunk.begin(), chunk.begin() + n);
        }
        EXPECT_EQ(pushed, read);
    }
}

TEST(KinetraStreamBuffer, ABlockThatDoesNotFitIsRefusedWholeUntilRoomIsRead)
{
    // The sizes are chosen around the limit: 600 bytes fit, a further 600 would make 1200 and are
    // refused, and after 200 are read the 400 left plus 600 fill the 1000 exactly.
    StreamBuffer buffer(1000);
    const std::vector<uint8_t> block = Counting(600, 0);
    ASSERT_TRUE(buffer.Push(block.data(), block.size()));
    EXPECT_FALSE(buffer.Push(block.data(), block.size()));
    std::vector<uint8_t> out(200);
    ASSERT_EQ(200, buffer.Read(out.data(), 200));
    ASSERT_TRUE(buffer.Push(block.data(), block.size()));
    std::vector<uint8_t> rest(2000);
    // One read crosses from the first block into the second. Exactly 1000 bytes also proves that
    // the refused push left no part of itself behind.
    EXPECT_EQ(1000, buffer.Read(rest.data(), 2000));
    // The first 400 bytes are the tail of the first block, from its byte 200 on; the 600 after
    // them are the second block whole.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 200, block.end()),
              std::vector<uint8_t>(rest.begin(), rest.begin() + 400));
    EXPECT_EQ(block, std::vector<uint8_t>(rest.begin() + 400, rest.begin() + 1000));
}

TEST(KinetraStreamBuffer, CloseEndsAWaitingReadAndRefusesMoreBytes)
{
    StreamBuffer buffer(1000);
    // The read has to wait on a thread of its own. std::launch::async forces one; a deferred call
    // would run only at get(), and wait_for would report neither timeout nor ready.
    auto reader = std::async(std::launch::async, [&] {
        uint8_t byte = 0;
        return buffer.Read(&byte, 1);
    });
    // Still not finished after 50 ms: a read on an empty open buffer waits and does not return
    // zero bytes.
    EXPECT_EQ(std::future_status::timeout, reader.wait_for(50ms));
    buffer.Close();
    ASSERT_EQ(std::future_status::ready, reader.wait_for(10s));
    // The end is reported with FFmpeg's own end-of-file code rather than 0.
    EXPECT_EQ(AVERROR_EOF, reader.get());
    const uint8_t byte = 1;
    EXPECT_FALSE(buffer.Push(&byte, 1));
}

TEST(KinetraPixelPool, BytesComeBackForTheNextPictureOfTheirSize)
{
    // The argument is the number of spare blocks the pool may keep, not a limit on how many can be
    // taken: further down six are out at once.
    const std::shared_ptr<PixelPool> pool = PixelPool::Create(2);
    const uint8_t* first = nullptr;
    {
        PixelPool::Bytes bytes = pool->Take(1000);
        // Only the address is kept. The bytes go back to the pool at the closing brace, and the
        // next take of 1000 must return this same address.
        first = bytes.get();
    }
    EXPECT_EQ(1u, pool->Spares());
    PixelPool::Bytes again = pool->Take(1000);
    EXPECT_EQ(first, again.get());
    EXPECT_EQ(0u, pool->Spares());

    // Only so many spares stay; bytes of another size make them go.
    {
        // `again` is still held, so these are five further blocks. All five are released together
        // at the closing brace and only two of them stay as spares.
        std::vector<PixelPool::Bytes> many;
        for (int i = 0; i < 5; ++i)
            many.push_back(pool->Take(1000));
    }
    EXPECT_EQ(2u, pool->Spares());
    // The pool keeps spares of one size at a time, so asking for 2000 bytes drops both spares of
    // 1000.
    PixelPool::Bytes other = pool->Take(2000);
    EXPECT_EQ(0u, pool->Spares());
    // This block has the old size of 1000 while the pool now serves 2000, so its release frees it
    // and adds no spare.
    again.reset();
    EXPECT_EQ(0u, pool->Spares());
}

// Bytes taken from a pool keep their content after the pool is gone and do not keep it alive;
// their release then frees them instead of handing them to the pool (a use after free there shows
// only under AddressSanitizer, which the test build uses).
TEST(KinetraPixelPool, BytesOutliveTheirPoolIntact)
{
    PixelPool::Bytes bytes;
    // A weak pointer, so that watching the pool does not itself keep it alive. It expires at the
    // closing brace only if the outstanding bytes hold no owning reference.
    std::weak_ptr<PixelPool> gone;
    {
        const std::shared_ptr<PixelPool> pool = PixelPool::Create(2);
        gone = pool;
        bytes = pool->Take(64);
        for (int i = 0; i < 64; ++i) {
            bytes[i] = static_cast<uint8_t>(i * 3);
        }
    }
    EXPECT_TRUE(gone.expired());
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 3)) << i;
    }
    // Released explicitly while the pool is already gone; this is the step that must not touch it.
    bytes.reset();
}

// A decoder frame of the given size with a pattern in its planes, and the packed bytes it makes.
AVFrame* PatternFrame(int width, int height, int align, std::vector<uint8_t>& packed)
{
    AVFrame* frame = av_frame_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    // The alignment decides the row padding: with 1 the rows are as long as the picture is wide,
    // with 32 a row of 34 pixels is stored in a longer one. The caller owns the returned frame and
    // frees it with av_frame_free.
    if (av_frame_get_buffer(frame, align) != 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    // Chroma sizes round up, so a 34x18 picture has chroma planes of 17x9 and an odd size would
    // lose no last column or row.
    const int widths[3] = {width, (width + 1) / 2, (width + 1) / 2};
    const int heights[3] = {height, (height + 1) / 2, (height + 1) / 2};
    packed.clear();
    for (int plane = 0; plane < 3; ++plane) {
        for (int y = 0; y < heights[plane]; ++y) {
            for (int x = 0; x < widths[plane]; ++x) {
                // Plane, row and column all enter the value, so mixed-up planes or a wrong stride
                // change the result: plane 1, row 2, column 5 gives 80 + 6 + 5 = 91. Larger sums
                // wrap at 256.
                const auto value = static_cast<uint8_t>(plane * 80 + y * 3 + x);
                frame->data[plane][y * frame->linesize[plane] + x] = value;
                packed.push_back(value);
            }
        }
    }
    return frame;
}

// Brings the planes into one gapless block whatever their strides are, so a picture can be
// compared with the packed bytes from PatternFrame.
std::vector<uint8_t> Pixels(const kinetra::Picture& picture)
{
    std::vector<uint8_t> packed(kinetra::PicturePlanes::PackedSize(picture.width, picture.height));
    picture.planes.CopyPacked(packed.data(), picture.width, picture.height);
    return packed;
}

TEST(KinetraPictureConverter, A420FrameIsHeldByReferenceAndOutlivesTheDecodersFrame)
{
    const struct {
        const char* what;
        int width;
        int height;
        int align;
    } cases[] = {
        {"rows padded, odd chroma", 34, 18, 32},
        {"rows packed", 64, 32, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> expected;
        AVFrame* frame = PatternFrame(c.width, c.height, c.align, expected);
        ASSERT_NE(nullptr, frame);
        // Checks the setup itself: the padded case must really have padded rows and the packed
        // case none, or the two would test the same thing.
        EXPECT_EQ(c.align == 1, frame->linesize[0] == c.width);
        kinetra::PictureConverter converter;
        const std::shared_ptr<kinetra::Picture> picture = converter.Convert(frame);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->planes.Data(0), frame->data[0]) << "no copy";
        // The decoder reuses its frame for the next picture; the picture keeps the pixels.
        av_frame_free(&frame);
        // The decoder's frame is already freed here, so these pixels are readable only because the
        // picture holds its own reference to the buffer.
        EXPECT_EQ(expected, Pixels(*picture));
    }
}

// The pictures of the video in `path` as the layer's decoder and converter give them.
std::vector<std::shared_ptr<kinetra::Picture>> DecodedPictures(const std::string& path)
{
    uint32_t error = 0;
    // Any failure to open the file, find a video stream or open the decoder ends in an empty list,
    // which the caller notices by the number of pictures.
    const std::unique_ptr<kinetra::Demuxer> demuxer =
        kinetra::Demuxer::Open(kinetra::FileByteSource::Open(path, 0), "", false, error);
    if (!demuxer || demuxer->VideoStream() == nullptr) {
        return {};
    }
    const AVStream* stream = demuxer->VideoStream();
    const std::unique_ptr<kinetra::VideoDecoder> decoder =
        kinetra::VideoDecoder::Open(*stream->codecpar, stream->time_base, false, 0);
    if (!decoder) {
        return {};
    }
    kinetra::PictureConverter converter;
    std::vector<std::shared_ptr<kinetra::Picture>> pictures;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool more = true;
    while (more) {
        // When the packets run out the loop body still runs once more: a null packet is sent,
        // which makes the decoder give out the pictures it was holding back for reordering.
        // Leaving the loop at once would lose the last pictures of the clip.
        more = demuxer->ReadPacket(packet);
        // Packets of other streams, such as sound, are released here; `more` is still true, so
        // `continue` goes on to the next packet.
        if (more && packet->stream_index != stream->index) {
            av_packet_unref(packet);
            continue;
        }
        decoder->Send(more ? packet : nullptr);
        av_packet_unref(packet);
        // One packet may yield no picture or several, so pictures are taken until the decoder has
        // none ready. The frame is reused, and unreferencing it leaves the converted picture
        // intact.
        while (decoder->Receive(frame) == 0) {
            pictures.push_back(converter.Convert(frame));
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return pictures;
}

// The decode and display callbacks take each picture's planes back to back: a decoder that writes
// them so hands its own frame on, where a padded frame costs a copy of every picture (12 MB at 4K).
TEST(KinetraPackedFrames, H264AndH265DecodersWritePicturesBackToBack)
{
    const struct {
        const char* encoder;
        int width;
        int height;
    } cases[] = {
        {"libx264", 256, 144},
        {"libx265", 384, 216},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoder);
        const std::string clip = kinetra_test::PatternClip(c.encoder, c.width, c.height);
        ASSERT_FALSE(clip.empty());
        // Whether rows can be written without gaps depends on the processor's vector width as well
        // as the picture's, so a machine where they cannot is skipped rather than failed.
        if (!kinetra::PackedFrames::Fits(c.width, c.height)) {
            GTEST_SKIP() << "this processor's vector rows do not divide " << c.width;
        }
        const auto pictures = DecodedPictures(clip);
        std::remove(clip.c_str());
        // The full count matters: pictures that stayed behind in the decoder would otherwise go
        // unchecked.
        ASSERT_EQ(pictures.size(), 50u);
        ASSERT_TRUE(std::all_of(pictures.begin(), pictures.end(),
                                [](const auto& picture) { return picture != nullptr; }));
        EXPECT_EQ(pictures.front()->width, c.width);
        // Packed() gives null when the planes do not lie back to back, so this counts the pictures
        // that would have to be copied. The null check above has to come first, as each picture is
        // dereferenced here.
        const auto padded =
            std::count_if(pictures.begin(), pictures.end(),
                          [](const auto& picture) { return picture->planes.Packed() == nullptr; });
        EXPECT_EQ(padded, 0) << "pictures that the callbacks take as a copy";
    }
}

TEST(KinetraPixelPool, PicturesConvertedFromOtherFormatsReuseFreedBytes)
{
    AVFrame* frame = av_frame_alloc();
    frame->width = 32;
    frame->height = 16;
    // NV12 interleaves its two chroma planes, so unlike the planar frames above it is rewritten
    // into pool bytes instead of being held by reference.
    frame->format = AV_PIX_FMT_NV12;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    // Filled by row length in memory, padding included: 16 rows of luma, then 8 rows of
    // interleaved chroma, as chroma has half the height.
    std::fill_n(frame->data[0], frame->linesize[0] * 16, uint8_t{90});
    std::fill_n(frame->data[1], frame->linesize[1] * 8, uint8_t{128});
    kinetra::PictureConverter converter;
    std::shared_ptr<kinetra::Picture> first = converter.Convert(frame);
    ASSERT_TRUE(first);
    // A picture still held keeps its bytes; once it is gone they make the next one.
    const std::shared_ptr<kinetra::Picture> second = converter.Convert(frame);
    ASSERT_TRUE(second);
    EXPECT_NE(first->planes.Data(0), second->planes.Data(0));
    // The address is noted before the reset and afterwards only compared. `second` is still held,
    // so the block freed by `first` is the one expected back.
    const uint8_t* freed = first->planes.Data(0);
    first.reset();
    const std::shared_ptr<kinetra::Picture> third = converter.Convert(frame);
    ASSERT_TRUE(third);
    EXPECT_EQ(freed, third->planes.Data(0));
    // Index 511 is the last luma byte of a 32x16 picture without padding. Finding 90 there shows
    // that the source rows were packed correctly.
    EXPECT_EQ(third->planes.Data(0)[32 * 16 - 1], 90);
    av_frame_free(&frame);
}

TEST(KinetraImageConverter, ShownImagesReuseTheBytesOfImagesNobodyHolds)
{
    const std::vector<uint8_t> grey(kinetra::PicturePlanes::PackedSize(64, 48), 128);
    const kinetra::PicturePlanes planes = kinetra::PicturePlanes::View(grey.data(), 64, 48);
    const QRect whole(0, 0, 64, 48);
    const QSize shown(32, 24);
    QImage kept;
    QImage copy;
    {
        // The converter lives only inside this block, while `kept` and `copy` are declared outside
        // it so that they can be looked at after it is gone.
        kinetra::ImageConverter converter;
        const auto convert = [&] { return converter.ToImage(planes, 64, 48, whole, shown); };
        QImage first = convert();
        ASSERT_EQ(first.size(), shown);
        // constBits() is used for every address here because bits() could detach a shared image
        // and give it new memory, which would spoil the comparison.
        const uchar* freed = first.constBits();
        const QImage held = convert();
        EXPECT_NE(held.constBits(), freed) << "an image still held keeps its bytes";
        // Drops the last reference to the first image. `held` still has its own bytes, so the next
        // conversion has just this one block to reuse.
        first = QImage();
        kept = convert();
        EXPECT_EQ(kept.constBits(), freed);
        // A deep copy, made while the converter still exists, gives a reference that does not
        // depend on the pool's memory.
        copy = kept.copy();

        // The part runs from column 40 to 72 in a picture 64 wide. It is refused with a null image
        // and not cut to fit.
        EXPECT_TRUE(converter.ToImage(planes, 64, 48, QRect(40, 0, 32, 48), shown).isNull())
            << "a part beyond the picture";
        EXPECT_TRUE(converter.ToImage(planes, 64, 48, whole, QSize()).isNull());
    }
    // The image outlives its converter and its pool with its pixels intact.
    EXPECT_EQ(kept, copy);
    // Luma 128 in video range becomes (128 - 16) * 255 / 219, about 130, and chroma 128 adds no
    // colour. The margin of 4 allows for rounding in the conversion.
    EXPECT_NEAR(qGray(kept.pixel(16, 12)), 130, 4);
}

// ffmpeg's test pattern, 1280 x 720 in packed 4:2:0; empty when ffmpeg cannot make it.
std::vector<uint8_t> TestPattern()
{
    const std::string path = ::testing::TempDir() + "kinetra_pattern_720.yuv";
    // A failed run gives an empty result, which the caller's size check reports; a good one gives
    // 1280 * 720 * 3 / 2 = 1,382,400 bytes.
    if (kinetra_test::RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                  "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=1", "-frames:v",
                                  "1", "-pix_fmt", "yuv420p", "-f", "rawvideo", path}) != 0) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    std::remove(path.c_str());
    return bytes;
}

// The part `source` of a packed 4:2:0 picture scaled to `target` by area averaging in one pass.
QImage AreaScaled(const std::vector<uint8_t>& packed, int width, int height, const QRect& source,
                  QSize target)
{
    // From() moves the start of the planes to the part's corner while the strides stay those of
    // the whole picture, so the scaler needs only the part's size.
    const kinetra::PicturePlanes part = kinetra::PicturePlanes::View(packed.data(), width, height)
                                            .From(source.left(), source.top());
    // BGRA is the byte order in which Format_RGB32 lies in memory on a little-endian machine, so
    // the scaler can write straight into the image.
    SwsContext* scaler =
        sws_getContext(source.width(), source.height(), AV_PIX_FMT_YUV420P, target.width(),
                       target.height(), AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    QImage image(target, QImage::Format_RGB32);
    const uint8_t* in[3] = {part.Data(0), part.Data(1), part.Data(2)};
    const int inStride[3] = {part.Stride(0), part.Stride(1), part.Stride(2)};
    uint8_t* out[1] = {image.bits()};
    const int outStride[1] = {static_cast<int>(image.bytesPerLine())};
    sws_scale(scaler, in, inStride, 0, source.height(), out, outStride);
    sws_freeContext(scaler);
    return image;
}

// Peak signal-to-noise ratio in decibels over red, green and blue; higher means closer. Both
// images must have the same size, since the loops follow the first one.
double Psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                squares += d * d;
            }
        }
    }
    const double mean = squares / (3.0 * a.width() * a.height());
    // Equal images would divide by zero, so they get a fixed 99. As a scale for the limit of 35
    // used below: a difference of 4 in every channel gives a mean of 16 and about 36.1 dB, a
    // difference of 5 gives 25 and about 34.2 dB.
    return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

// A pane with a fraction of the picture's rows or columns is reached by reducing them first; what
// it shows must stay as close to a one-pass area filter as the eye can tell.
TEST(KinetraImageConverter, PanesMuchSmallerThanThePictureKeepTheAreaFiltersQuality)
{
    const std::vector<uint8_t> pattern = TestPattern();
    ASSERT_EQ(pattern.size(), kinetra::PicturePlanes::PackedSize(1280, 720));
    const kinetra::PicturePlanes planes = kinetra::PicturePlanes::View(pattern.data(), 1280, 720);
    const QRect whole(0, 0, 1280, 720);
    // The cases separate the two directions: 160x700 shrinks the columns eightfold and hardly
    // touches the rows, 1200x90 does the opposite. The parts at 321 and 181 begin in the middle of
    // a chroma sample, and the last case enlarges.
    const struct {
        const char* what;
        QRect source;
        QSize target;
    } cases[] = {
        {"a half", whole, QSize(640, 360)},
        {"a quarter, 16 panes", whole, QSize(320, 180)},
        {"an eighth", whole, QSize(160, 90)},
        {"no exact fit", whole, QSize(316, 176)},
        {"a thumbnail", whole, QSize(96, 64)},
        {"a narrow column", whole, QSize(160, 700)},
        {"a wide strip", whole, QSize(1200, 90)},
        {"a zoomed part", QRect(320, 180, 640, 360), QSize(160, 90)},
        {"a part on odd pixels", QRect(321, 181, 640, 360), QSize(150, 90)},
        {"a part from an odd column", QRect(321, 180, 640, 360), QSize(150, 90)},
        {"enlarged", QRect(0, 0, 320, 180), QSize(640, 360)},
    };
    // One converter serves all cases, so anything it keeps from one size must not spoil the next.
    kinetra::ImageConverter converter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage ours = converter.ToImage(planes, 1280, 720, c.source, c.target);
        ASSERT_EQ(ours.size(), c.target);
        // Both images are made from the same source and target, so the score measures only how far
        // the converter strays from the one-pass filter.
        EXPECT_GE(Psnr(ours, AreaScaled(pattern, 1280, 720, c.source, c.target)), 35.0);
    }
}

TEST(KinetraFramePresenter, APictureConvertedInAdvanceFollowsTheSurfacesSizeWhenShown)
{
    auto picture = std::make_shared<kinetra::Picture>();
    picture->width = 64;
    picture->height = 48;
    uint8_t* const bytes = picture->planes.Pack(64, 48);
    std::fill_n(bytes, kinetra::PicturePlanes::PackedSize(64, 48), uint8_t{128});
    // Declared before the presenter, which holds its address, so that it is destroyed after it.
    kinetra_test::TestSurface surface;
    kinetra::FramePresenter presenter(0, std::make_shared<kinetra::PortCallbacks>(),
                                      std::make_shared<kinetra::PortSettings>());
    presenter.SetSurface(&surface);
    // Every case prepares at one size and presents at a size that may differ. The presenter is
    // shared, so an image left from an earlier case must not be shown either.
    const struct {
        const char* what;
        QSize prepared;
        QSize shown;
    } cases[] = {
        {"the size it was converted for", QSize(32, 24), QSize(32, 24)},
        {"a size changed meanwhile", QSize(32, 24), QSize(16, 12)},
        {"the picture's own size again", QSize(16, 12), QSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        surface.SetDisplaySize(c.prepared);
        presenter.Prepare(picture);
        // The size changes between the two calls, as when a window is resized after the conversion
        // was done ahead; Present has to notice that the prepared image no longer fits.
        surface.SetDisplaySize(c.shown);
        presenter.Present(picture, 25);
        // An empty display size stands for the picture's own, so the last case expects 64x48
        // although 16x12 was prepared.
        EXPECT_EQ(surface.Picture().size(), c.shown.isEmpty() ? QSize(64, 48) : c.shown);
    }
}

}  // namespace
