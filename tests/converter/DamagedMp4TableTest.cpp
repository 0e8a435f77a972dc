// Damaged MP4 recordings converted as the file runner converts them: for each way a recorder or a
// copy damages one (its index cut or zeroed, its media cut or holed, a box whose length lies,
// chunk offsets past the end), with and without sound, copied to MP4 and re-encoded to AVI. Each
// conversion either finishes with every picture of the source, or fails with a reason of its own:
// the converter's row reads "Converting error. <reason>", never the bare words. One that kept
// part of the recording is told as a damaged source, with the length of what it kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <QString>

#include "ConvertFailure.h"
#include "ConvertKit.h"
#include "LanguageTables.h"
#include "TestEnv.h"
#include "Trevox.h"
#include "TrevoxEnd.h"

namespace {

constexpr int kPictures = 75;  // 3 s at 25 a second
constexpr int64_t kPictureMs = 40;

enum class Layout { IndexLast, IndexFirst };

struct Damage {
    const char* name;
    Layout layout;
    // Changes the file's bytes.
    void (*apply)(std::string& bytes);
};

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

struct Box {
    size_t at = std::string::npos;  // where its header starts
    size_t size = 0;
};

uint32_t ReadBe32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

void WriteBe32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

// The top-level box of `type`.
Box TopBox(const std::string& bytes, const char* type)
{
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const size_t size = ReadBe32(bytes, at);
        if (size < 8)
            break;
        if (bytes.compare(at + 4, 4, type) == 0)
            return {at, size};
        at += size;
    }
    return {};
}

void CutIndex(std::string& bytes)
{
    const Box moov = TopBox(bytes, "moov");
    bytes.resize(moov.at + moov.size / 2);
}

void ZeroIndex(std::string& bytes)
{
    const Box moov = TopBox(bytes, "moov");
    std::memset(&bytes[moov.at + 8], 0, moov.size - 8);
}

void CutMedia(std::string& bytes)
{
    const Box mdat = TopBox(bytes, "mdat");
    bytes.resize(mdat.at + mdat.size / 2);
}

void HoleMedia(std::string& bytes)
{
    const Box mdat = TopBox(bytes, "mdat");
    for (size_t at = mdat.at + 4096; at + 1024 < mdat.at + mdat.size; at += 16384)
        std::memset(&bytes[at], 0, 1024);
}

// The media box says it runs far past the end of the file, over the index after it.
void LyingLength(std::string& bytes)
{
    const Box mdat = TopBox(bytes, "mdat");
    WriteBe32(bytes, mdat.at, static_cast<uint32_t>(mdat.size + bytes.size() * 4));
}

// The later half of every track's chunks is placed past the end of the file.
void OffsetsPastTheEnd(std::string& bytes)
{
    const Box moov = TopBox(bytes, "moov");
    for (size_t at = bytes.find("stco", moov.at);
         at != std::string::npos && at < moov.at + moov.size; at = bytes.find("stco", at + 4)) {
        const uint32_t count = ReadBe32(bytes, at + 8);
        for (uint32_t i = count / 2; i < count; ++i) {
            const size_t entry = at + 12 + 4 * static_cast<size_t>(i);
            WriteBe32(bytes, entry, ReadBe32(bytes, entry) + static_cast<uint32_t>(bytes.size()));
        }
    }
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A 3 s recording at 320x240 with B pictures, its index before or after its media.
std::string MakeSource(const std::filesystem::path& work, Layout layout, bool sound)
{
    const std::string path = (work / (std::string(layout == Layout::IndexFirst ? "first" : "last") +
                                      (sound ? "_aac.mp4" : "_none.mp4")))
                                 .string();
    std::string command =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
        "testsrc=size=320x240:rate=25:duration=3";
    if (sound)
        command += " -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=3 -c:a aac";
    command += " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 2";
    if (layout == Layout::IndexFirst)
        command += " -movflags +faststart";
    command += " '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

class DamagedMp4 : public testing::TestWithParam<Damage> {
protected:
    static void SetUpTestSuite()
    {
        LoadLanguageXml_en(QString::fromStdString(testenv::SourceDir() +
                                                  "/converter/engine/LanguageXML/Language_en.xml"));
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }
};

struct Outcome {
    QString text;           // the text its row would show when it fails, empty when it finishes
    bool refused = false;   // the source was refused before any of it was converted
    uint32_t code = 0;      // the layer's code of the failure
    int64_t writtenMs = 0;  // the length the layer says it wrote
};

// Runs one conversion to its end as the file runner does.
Outcome ConvertOnce(const std::string& source, const std::string& target, const MEDIA_INFO& info)
{
    Outcome outcome;
    TVX_HANDLE handle = TVX_CreateHandle();
    MEDIA_INFO copy = info;
    int32_t result = TVX_SetTargetMediaInfo(handle, &copy);
    if (result == 0) {
        result = TVX_Start(handle, source.c_str(), target.c_str());
        outcome.refused = result != 0;
    }
    float progress = 0.0f;
    if (result == 0)
        result = convertkit::WaitForEnd(handle, progress);
    if (result != 0) {
        const LayerFailure failure = LastLayerFailure();
        outcome.code = failure.code;
        outcome.text = ConvertErrorText(failure);
        TVX_GetWrittenLength(handle, &outcome.writtenMs);
    } else if (progress < 1.0f) {
        outcome.text = QStringLiteral("still converting");
    }
    TVX_Stop(handle);
    TVX_DestroyHandle(handle);
    return outcome;
}

TEST_P(DamagedMp4, ConvertsWhatItCanOrTellsWhy)
{
    const Damage& damage = GetParam();
    const auto work =
        std::filesystem::temp_directory_path() /
        ("damaged_mp4_" + std::string(damage.name) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    const QString bare = GetLanguageText(QStringLiteral("FMT_ConvertError"));
    const QString causeWords = GetLanguageText(QStringLiteral("FMT_Cause")).section('%', 0, 0);
    for (const bool sound : {true, false}) {
        const std::string made = MakeSource(work, damage.layout, sound);
        ASSERT_FALSE(made.empty());
        std::string bytes = ReadAll(made);
        damage.apply(bytes);
        const std::string source =
            (work / (std::string("damaged_") + (sound ? "aac" : "none") + ".mp4")).string();
        std::ofstream(source, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const int32_t soundCode = sound ? convertkit::codes::kAac : 0;
        const MEDIA_INFO copy =
            convertkit::Target(convertkit::codes::kMp4, convertkit::codes::kH264, soundCode);
        MEDIA_INFO encode = convertkit::Target(convertkit::codes::kAvi, convertkit::codes::kH264,
                                               sound ? convertkit::codes::kAlaw : 0);
        encode.dwVideoBitRate = 600;
        for (const auto& [name, target] :
             {std::pair{"copy.mp4", copy}, std::pair{"encoded.avi", encode}}) {
            const std::string output = (work / name).string();
            std::filesystem::remove(output);
            const Outcome outcome = ConvertOnce(source, output, target);
            const QString& text = outcome.text;
            const std::string row = std::string(sound ? "aac " : "none ") + name;
            if (text.isEmpty()) {
                // Finished: it holds every picture of the source; one lost is never told as
                // success.
                EXPECT_EQ(convertkit::ReadWithLayer(output).videoFrames, kPictures) << row;
            } else {
                EXPECT_TRUE(text.startsWith(bare + QLatin1Char(' ')) &&
                            text.size() > bare.size() + 10)
                    << row << ": " << text.toStdString();
                // A source refused whole is told with what the libraries could not read in it.
                if (outcome.refused) {
                    EXPECT_TRUE(text.contains(causeWords)) << row << ": " << text.toStdString();
                }
            }
            const int64_t kept = std::filesystem::exists(output)
                                     ? convertkit::ReadWithLayer(output).videoFrames
                                     : -1;
            // What was kept of a recording that lost some of it is told as a damaged source,
            // as a source cut short is, with the length kept.
            if (!text.isEmpty() && !outcome.refused && kept > 0) {
                EXPECT_EQ(outcome.code, static_cast<uint32_t>(TVX_ERR_READ)) << row;
                // The length told spans the pictures kept, and never more than the source.
                EXPECT_GE(outcome.writtenMs, (kept - 1) * kPictureMs) << row;
                EXPECT_LE(outcome.writtenMs, (kPictures + 1) * kPictureMs) << row;
            }
            std::printf("DAMAGED %-18s %-16s %3lld pictures %s\n", damage.name, row.c_str(),
                        static_cast<long long>(kept),
                        text.isEmpty() ? "finished" : text.toStdString().c_str());
        }
    }
    std::filesystem::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, DamagedMp4,
    testing::Values(Damage{"index_cut", Layout::IndexLast, CutIndex},
                    Damage{"index_zeroed", Layout::IndexLast, ZeroIndex},
                    Damage{"media_cut", Layout::IndexFirst, CutMedia},
                    Damage{"media_holes", Layout::IndexFirst, HoleMedia},
                    Damage{"length_lying", Layout::IndexLast, LyingLength},
                    Damage{"offsets_past_end", Layout::IndexFirst, OffsetsPastTheEnd}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
