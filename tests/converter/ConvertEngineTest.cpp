// The engine's maps and matrices, and the engine driving the real layers: probing the generated
// media and converting a clip in the order the file runner uses.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ios>
#include <ostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertEngine.h"
#include "ConvertEngineTables.h"
#include "ConvertFailure.h"
#include "LanguageTables.h"
#include "TestEnv.h"

namespace {

// Cells of the target matrix, read through the lists the parameter panel reads.
int CountTargetCells(ConvertEngine& engine)
{
    // Only formats that offer videos add to the sum: an empty video list skips the inner loop, so
    // such a format counts as zero.
    int cells = 0;
    for (int format = 0; format < FORMAT_COUNT; ++format) {
        engine.SetTargetFormatIndex(format);
        int videos[VIDEO_INDEX_COUNT];
        int videoCount = 0;
        // Both list calls answer for the format selected just above, so the selection has to come
        // first in each pass.
        engine.GetTargetVideoList(videos, &videoCount);
        for (int i = 0; i < videoCount; ++i) {
            int audios[AUDIO_INDEX_COUNT];
            int audioCount = 0;
            engine.GetTargetAudioList(videos[i], audios, &audioCount);
            cells += audioCount;
        }
    }
    return cells;
}

// Counts straight from the table rows, without an engine. Each list ends at its first negative
// entry, and each video of a row pairs with each of its audios: two videos and eight audios make
// 16 cells.
int CountRowCells(const engine_tables::SupportRow* rows, int count)
{
    int cells = 0;
    for (int r = 0; r < count; ++r) {
        int videos = 0;
        int audios = 0;
        for (const int32_t* v = rows[r].videos; *v >= 0; ++v) {
            ++videos;
        }
        for (const int32_t* a = rows[r].audios; *a >= 0; ++a) {
            ++audios;
        }
        cells += videos * audios;
    }
    return cells;
}

TEST(ConvertEngineTables, MatricesHoldTheirCells)
{
    ConvertEngine engine;
    engine.InitSupportTables();
    // The same 78 is expected from the engine's lists and from the raw rows, so a pair that is
    // lost or added while the tables are set up shows as a difference between the two.
    EXPECT_EQ(CountTargetCells(engine), 78);
    EXPECT_EQ(CountRowCells(engine_tables::kTargetRows, engine_tables::kTargetRowCount), 78);
    EXPECT_EQ(CountRowCells(engine_tables::kSourceRows, engine_tables::kSourceRowCount), 204);
}

struct TargetLists {
    int format;
    std::vector<int> videos;
    int video;  // the video whose audio list is checked
    std::vector<int> audios;
};

class TargetListTest : public testing::TestWithParam<TargetLists> {};

TEST_P(TargetListTest, OffersItsRow)
{
    const TargetLists& row = GetParam();
    ConvertEngine engine;
    engine.InitSupportTables();
    engine.SetTargetFormatIndex(row.format);
    int videos[VIDEO_INDEX_COUNT];
    // Starts at a value no list can have, so the call must write the count even when it offers
    // nothing. The vector built below needs a count of zero or more.
    int videoCount = -7;
    engine.GetTargetVideoList(videos, &videoCount);
    EXPECT_EQ(std::vector<int>(videos, videos + videoCount), row.videos);
    // Slots past the count must hold -1: with one video offered, that is every slot from index 1
    // on.
    for (int i = videoCount; i < VIDEO_INDEX_COUNT; ++i) {
        EXPECT_EQ(videos[i], -1);
    }
    // With no video offered there is none to ask an audio list for, and the row's video value goes
    // unused.
    if (row.videos.empty()) {
        return;
    }
    int audios[AUDIO_INDEX_COUNT];
    int audioCount = 0;
    engine.GetTargetAudioList(row.video, audios, &audioCount);
    EXPECT_EQ(std::vector<int>(audios, audios + audioCount), row.audios);
}

// The vectors are compared in order, so a row fixes the sequence the lists come in as well as
// their members. RM, MKV and the indexes -1 and 12 must give an empty list.
INSTANTIATE_TEST_SUITE_P(
    Formats, TargetListTest,
    testing::Values(TargetLists{FORMAT_3GP, {3}, 3, {1, 2, 3, 12}},
                    TargetLists{FORMAT_PS, {3, 4}, 4, {0, 1, 2, 3, 4, 6, 9, 12}},
                    TargetLists{FORMAT_TOV, {3, 4}, 3, {2, 3, 4, 12}},
                    TargetLists{FORMAT_FLV, {3}, 3, {1, 12}},
                    TargetLists{FORMAT_AVI, {3, 4}, 4, {1, 2, 3, 12}},
                    TargetLists{FORMAT_RM, {}, 0, {}}, TargetLists{FORMAT_MKV, {}, 0, {}},
                    TargetLists{-1, {}, 0, {}}, TargetLists{12, {}, 0, {}}));

TEST(ConvertEngineTables, TargetCodesNamesAndExtensions)
{
    ConvertEngine engine;
    struct Row {
        int index;
        int code;
        const char* extension;
        const char* name;
    };
    // Indexes 3, 4 and 5 share code 5 but differ in extension and name, and .mp4 belongs to both
    // index 2 and index 3. Neither the code nor the extension is therefore enough to tell the
    // format.
    for (const Row& row :
         {Row{3, 5, ".mp4", "MP4"}, Row{4, 5, ".3gp", "3GP"}, Row{5, 5, ".mov", "MOV"},
          Row{2, 1, ".mp4", "TOV"}, Row{9, 4, ".rtp", "RTP"}, Row{0, 2, ".ps", "PS"}}) {
        engine.SetTargetFormatIndex(row.index);
        EXPECT_EQ(engine.GetTargetFormatCode(), row.code) << row.index;
        EXPECT_EQ(ConvertEngine::GetTargetExtension(row.index).toStdString(), row.extension);
        EXPECT_EQ(ConvertEngine::GetTargetFormatName(row.index).toStdString(), row.name);
    }
    // RM and MKV leave the code as it was (PS's, set last).
    engine.SetTargetFormatIndex(FORMAT_RM);
    EXPECT_EQ(engine.GetTargetFormatCode(), 2);
    ConvertEngine fresh;
    fresh.SetTargetFormatIndex(FORMAT_MKV);
    // No format with a code was set on this engine before, so what stays is the initial -1.
    EXPECT_EQ(fresh.GetTargetFormatCode(), -1);
    EXPECT_EQ(ConvertEngine::GetTargetExtension(FORMAT_RM).toStdString(), ".rm");
    EXPECT_TRUE(ConvertEngine::GetTargetFormatName(FORMAT_RM).isEmpty());
    EXPECT_TRUE(ConvertEngine::GetTargetExtension(12).isEmpty());

    fresh.SetTargetVideoIndex(VIDEO_INDEX_H264);
    fresh.SetTargetAudioIndex(AUDIO_INDEX_PCM);
    EXPECT_EQ(fresh.GetTargetVideoCode(), 0x100);
    EXPECT_EQ(fresh.GetTargetAudioCode(), 0x7001);
    // A code does not imply a name: PCM has the code 0x7001, yet its name is empty.
    EXPECT_TRUE(ConvertEngine::GetTargetAudioName(AUDIO_INDEX_PCM).isEmpty());
    fresh.SetTargetVideoIndex(VIDEO_INDEX_H265);  // keeps
    fresh.SetTargetAudioIndex(AUDIO_INDEX_NONE);
    // H265 has a name but does not replace the target code, so H264's 0x100 remains. Audio
    // differs: choosing none writes 0 over the earlier PCM code.
    EXPECT_EQ(fresh.GetTargetVideoCode(), 0x100);
    EXPECT_EQ(fresh.GetTargetAudioCode(), 0);
    EXPECT_EQ(ConvertEngine::GetTargetVideoName(VIDEO_INDEX_H265).toStdString(), "H265");
}

TEST(ConvertEngineTables, NoHandleMeansNoKeyAndFailedCalls)
{
    ConvertEngine engine;
    const char key[32] = {};
    // The literal does not fit a signed 32-bit integer, so it is cast to compare equal to the
    // negative result the call returns.
    EXPECT_EQ(engine.SetDecryptKey(key, 32), static_cast<int32_t>(0x800000FF));
    float progress = 0.0f;
    EXPECT_FALSE(engine.GetProgress(&progress));
    EXPECT_FALSE(engine.Stop());
    EXPECT_FALSE(engine.Pause(1));
    ASSERT_TRUE(engine.CreateHandle());
    // The same call succeeds once the handle exists, which ties the earlier error to the missing
    // handle and not to the arguments.
    EXPECT_EQ(engine.SetDecryptKey(key, 32), 0);
}

// A source described by the layer's codes, as ParseSourceMediaInfo maps them.
struct SourceCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    const char* file;
    const char* formatName;
    const char* videoName;
    const char* audioName;
    bool supported;
};

// GoogleTest finds this overload by the parameter's type and prints the file name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const SourceCase& c, std::ostream* out)
{
    *out << c.file;
}

class SourceFileTest : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceFileTest, ProbesAndJudges)
{
    const SourceCase& c = GetParam();
    ConvertEngine engine;
    ASSERT_TRUE(engine.CreateHandle());
    MEDIA_INFO info;
    // The fill pattern makes untouched fields recognisable: one still holding 0xEE in each byte
    // was not written by the probe.
    std::memset(&info, 0xEE, sizeof(info));
    // The result is kept and not asserted, because the row with the missing file is expected to
    // fail here and still goes through the checks below.
    const bool probed = engine.GetFileInfo(QString::fromStdString(testenv::Fixture(c.file)), &info);
    // The handle goes before the codes are parsed, so the names and the verdict must come from
    // what the engine itself kept of the probe.
    engine.DestroyHandle();
    engine.ParseSourceMediaInfo();
    if (probed) {
        // Only the ten read fields were written.
        EXPECT_EQ(info.dwHasVideo, static_cast<int32_t>(0xEEEEEEEE));
        engine.AnalyzeFile(QString::fromStdString(testenv::Fixture(c.file)));
    }
    EXPECT_EQ(engine.GetSourceFormatName().toStdString(), c.formatName);
    EXPECT_EQ(engine.GetSourceVideoName().toStdString(), c.videoName);
    EXPECT_EQ(engine.GetSourceAudioName().toStdString(), c.audioName);
    EXPECT_EQ(engine.IsSupportedSource(), c.supported);
}

// Being recognised and being supported are separate results: the FLV, MOV and MKV rows expect
// proper names together with a false verdict.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SourceFileTest,
    testing::Values(SourceCase{"Recording", "recording_h264.rec", "MPEG2-PS", "H264", "NONE", true},
                    SourceCase{"Mp4Aac", "h264_aac.mp4", "MP4", "H264", "AAC", true},
                    SourceCase{"AviMjpeg", "mjpeg.avi", "AVI", "MJPEG", "NONE", true},
                    SourceCase{"TsH264", "h264.ts", "MPEG2-TS", "H264", "NONE", true},
                    SourceCase{"PsH265", "h265.ps", "MPEG2-PS", "H265", "NONE", true},
                    SourceCase{"Flv", "h264.flv", "FLV", "H264", "NONE", false},
                    SourceCase{"MovUlaw", "h264_ulaw.mov", "MOV", "H264", "G711U", false},
                    SourceCase{"MkvAlaw", "h264_alaw.mkv", "MKV", "H264", "G711A", false},
                    // Nothing probed: the zero codes read as no video and no audio.
                    SourceCase{"Missing", "none.mp4", "", "NONE", "NONE", false}),
    [](const testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// The file runner's calling order on a real clip, to the end.
TEST(ConvertEngineRun, ConvertsInTheRunnersOrder)
{
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's output.
    const auto dir =
        std::filesystem::temp_directory_path() / ("engine_run_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string target = (dir / "clip_20240102030405.ts").string();
    ConvertEngine engine;
    ASSERT_TRUE(engine.CreateHandle());
    engine.SetTargetFormatIndex(FORMAT_TS);
    engine.SetTargetVideoIndex(VIDEO_INDEX_H264);
    engine.SetTargetAudioIndex(AUDIO_INDEX_G711U);
    const char key[32] = {};
    ASSERT_EQ(engine.SetDecryptKey(key, sizeof(key)), 0);
    MEDIA_INFO info;
    std::memset(&info, 0, sizeof(info));
    // The codes are read back from the engine, so the three index setters above must have run
    // before this description is filled.
    info.dwSysFormat = engine.GetTargetFormatCode();
    info.dwHasVideo = 1;
    info.dwVideoCodec = engine.GetTargetVideoCode();
    // The flag follows from the code: G711U has a nonzero code and gives 1, while AUDIO_INDEX_NONE
    // has code 0 and would give 0.
    info.dwHasAudio = engine.GetTargetAudioCode() != 0;
    info.dwAudioCodec = engine.GetTargetAudioCode();
    info.wAudioChannels = 1;
    info.wBitsPerSample = 16;
    info.dwSampleRate = 8000;
    ASSERT_TRUE(engine.SetTargetMediaInfo(&info));
    ASSERT_TRUE(
        engine.Start(testenv::Fixture("converter/clip_h264_alaw.mkv").c_str(), target.c_str()));
    float progress = 0.0f;
    // Bounds the wait: a conversion that stalls leaves the loop after 120 seconds and then fails
    // the progress check instead of hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (progress < 1.0f && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(engine.GetProgress(&progress));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop ends at 1 or above, so the exact comparison also rejects a progress that
    // overshoots.
    EXPECT_EQ(progress, 1.0f);
    EXPECT_TRUE(engine.Stop());
    engine.DestroyHandle();

    // A second engine reads the output, so the indexes checked below come from the file and not
    // from the target settings of the first. The first has been stopped and its handle destroyed
    // by then.
    ConvertEngine probe;
    ASSERT_TRUE(probe.CreateHandle());
    MEDIA_INFO back{};
    ASSERT_TRUE(probe.GetFileInfo(QString::fromStdString(target), &back));
    probe.ParseSourceMediaInfo();
    EXPECT_EQ(probe.GetSourceFormatIndex(), FORMAT_TS);
    EXPECT_EQ(probe.GetSourceVideoIndex(), VIDEO_INDEX_H264);
    EXPECT_EQ(probe.GetSourceAudioIndex(), AUDIO_INDEX_G711U);
    EXPECT_TRUE(probe.IsSupportedSource());
    std::filesystem::remove_all(dir);
}

// A refused source's reason names what cannot be converted, probed as the folder import does.
struct RefusalCase {
    const char* name;
    const char* file;
    const char* key;  // of the reason; empty: not refused
    // Fill the placeholders of the reason in order; a combination takes three, such as AVI, H265
    // and NONE.
    std::vector<const char*> args;
};

// Loading the texts and choosing the language are separate steps, and the tests that compare
// English wording need both.
void LoadEnglish()
{
    LoadLanguageXml_en(QString::fromStdString(testenv::SourceDir() +
                                              "/converter/engine/LanguageXML/Language_en.xml"));
    SetCurrentLanguage(LANGUAGE_ENGLISH);
}

class RefusalReasonTest : public testing::TestWithParam<RefusalCase> {
protected:
    // Runs once before the suite's first case. The plain test of the failure codes belongs to
    // another suite and loads the texts itself.
    static void SetUpTestSuite() { LoadEnglish(); }
};

TEST_P(RefusalReasonTest, NamesWhatCannotBeConverted)
{
    const RefusalCase& c = GetParam();
    const QString path = QString::fromStdString(testenv::Fixture(c.file));
    ConvertEngine engine;
    ASSERT_TRUE(engine.CreateHandle());
    MEDIA_INFO info;
    std::memset(&info, 0, sizeof(info));
    ASSERT_TRUE(engine.GetFileInfo(path, &info));
    engine.DestroyHandle();
    engine.ParseSourceMediaInfo();
    engine.AnalyzeFile(path);
    QString expected;
    // An empty key leaves the expected text empty, so a source that is accepted must give an empty
    // reason.
    if (*c.key != '\0') {
        expected = GetLanguageText(QString::fromLatin1(c.key));
        for (const char* arg : c.args) {
            // Each call replaces the lowest numbered placeholder still left, so the arguments land
            // in list order.
            expected = expected.arg(QString::fromLatin1(arg));
        }
        // Checks the expectation itself first: an absent text could otherwise match an empty
        // reason, and a remaining percent sign means the row gives too few arguments.
        ASSERT_TRUE(!expected.isEmpty() && !expected.contains(QLatin1Char('%')))
            << c.key << ": " << expected.toStdString();
    }
    EXPECT_EQ(engine.UnsupportedSourceReason().toStdString(), expected.toStdString());
}

// H265 in AVI is refused as a combination, though each is accepted elsewhere: the source cases
// above take MJPEG in AVI and H265 in a program stream.
INSTANTIATE_TEST_SUITE_P(
    Sources, RefusalReasonTest,
    testing::Values(
        RefusalCase{"SoundOnly", "converter/refused_sound_only.mp4", "FMT_ErrSourceNoVideo", {}},
        RefusalCase{"Av1", "converter/refused_av1.mp4", "FMT_ErrSourceVideo", {"AV1"}},
        RefusalCase{"Ffv1", "converter/refused_ffv1.avi", "FMT_ErrSourceVideo", {"FFV1"}},
        RefusalCase{"ProRes", "converter/refused_prores.avi", "FMT_ErrSourceVideo", {"PRORES"}},
        RefusalCase{"H265InAvi",
                    "converter/refused_h265.avi",
                    "FMT_ErrSourceCombination",
                    {"AVI", "H265", "NONE"}},
        // Containers that do not name what they carry, as FFmpeg writes them: the pictures or
        // the sound tell.
        RefusalCase{"UntaggedH265InAvi",
                    "converter/untagged_h265.avi",
                    "FMT_ErrSourceCombination",
                    {"AVI", "H265", "NONE"}},
        RefusalCase{"PrivateMjpegInTs", "converter/private_mjpeg.ts", "", {}},
        RefusalCase{"UnmappedAacInPs", "converter/unmapped_aac.mpg", "", {}},
        RefusalCase{"Flv", "h264.flv", "FMT_ErrSourceContainer", {"FLV"}},
        // Sound the layer reads but has no code for is named, never taken for none.
        RefusalCase{"Ac3InTs", "converter/refused_ac3.ts", "FMT_ErrSourceSound", {"AC3"}},
        RefusalCase{"Taken", "h264_aac.mp4", "", {}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Every failure code of the layer is told with a reason of its own, never a bare "Converting
// error.", and the cause the layer gave in its libraries' words follows it.
TEST(ConvertFailureText, EveryLayerFailureHasItsReason)
{
    LoadEnglish();
    const QString bare = GetLanguageText(QStringLiteral("FMT_ConvertError"));
    // Walks every number between the two codes, so each value in that range needs a text. A code
    // added after TVX_ERR_MUX is not covered until the upper bound moves.
    for (uint32_t code = TVX_ERR_INVALID_HANDLE; code <= TVX_ERR_MUX; ++code) {
        const QString text = ConvertErrorText(LayerFailure{code, {}});
        // Requires the bare text, a space and at least ten more characters. "Converting error."
        // has 17, so the whole must reach 28.
        EXPECT_TRUE(text.startsWith(bare + QLatin1Char(' ')) && text.size() > bare.size() + 10)
            << std::hex << code << ": " << text.toStdString();
        // The cause is empty in this loop, so this also catches a cause placeholder left unfilled.
        EXPECT_FALSE(text.contains(QLatin1Char('%'))) << text.toStdString();
    }
    EXPECT_EQ(ConvertErrorText(LayerFailure{TVX_ERR_WRITE, QStringLiteral("File too large")})
                  .toStdString(),
              "Converting error. The output could not be written. Cause: File too large.");
    EXPECT_EQ(ConvertErrorText(LayerFailure{TVX_ERR_MUX, QStringLiteral("Invalid argument")})
                  .toStdString(),
              "Converting error. The target format refused the media. Cause: Invalid argument.");
}

TEST(ConvertEngineTables, UnknownCodesKeepNoIndex)
{
    ConvertEngine engine;
    engine.ParseSourceMediaInfo();  // all-zero description: no format, no video, no audio
    EXPECT_EQ(engine.GetSourceFormatIndex(), -1);
    // Code zero is treated differently by kind: for video it gives no index, though the name reads
    // NONE, while for audio it is the regular index for no sound.
    EXPECT_EQ(engine.GetSourceVideoIndex(), -1);
    EXPECT_EQ(engine.GetSourceAudioIndex(), AUDIO_INDEX_NONE);
    EXPECT_EQ(engine.GetSourceVideoName().toStdString(), "NONE");
    EXPECT_FALSE(engine.IsSupportedSource());
}

}  // namespace
