/*
 * Carries a conversion from source description to target settings over one layer handle.
 * GetFileInfo or GetSourceMediaInfo fills m_srcInfo, ParseSourceMediaInfo turns its codes into
 * names and indices, and IsSupportedSource looks those indices up in a matrix built from the table
 * rows. AnalyzeFile has to come after the parse, which clears the damage mark and rewrites the
 * indices. On the target side the setters translate an index into a layer code, and the list
 * getters read the target matrix, which is empty until InitSupportTables or IsSupportedSource has
 * run. The bool wrappers around the layer take its result 0 as success.
 */
#include "ConvertEngine.h"

#include <cstring>

#include "ConvertEngineTables.h"
#include "LanguageTables.h"
#include "Scopra.h"

namespace {

// Negative as a signed value, so it cannot pass for the layer's 0 for success.
constexpr int32_t kNoHandle = static_cast<int32_t>(0x800000FF);
constexpr int kAnalysisBytes = 104;
// Byte offset of a 32-bit mark in the analysis result; 100 + 4 is exactly the buffer's 104 bytes.
constexpr int kUnusableOffset = 100;

// A codec name as the layer stores it in a record's fixed field, not always ended by a NUL.
QString StoredCodecName(const char (&field)[16])
{
    // strnlen stops at the field's 16th byte, so a name that fills the field is taken whole
    // without running into the next member.
    return QString::fromLatin1(field, static_cast<int>(strnlen(field, sizeof(field))));
}

void SetCode(const engine_tables::TargetEntry* entry, int32_t& code)
{
    if (entry != nullptr && entry->code != engine_tables::KEEP_CODE) {
        code = entry->code;
    }
}

QString NameOf(const engine_tables::TargetEntry* entry)
{
    return entry != nullptr ? QString::fromLatin1(entry->name) : QString();
}

// Copies the ten fields the converter reads, at their offsets.
void CopyReadFields(const MEDIA_INFO& from, MEDIA_INFO* to)
{
    to->dwSysFormat = from.dwSysFormat;
    to->dwVideoCodec = from.dwVideoCodec;
    to->dwAudioCodec = from.dwAudioCodec;
    to->wVideoWidth = from.wVideoWidth;
    to->wVideoHeight = from.wVideoHeight;
    to->dwVideoBitRate = from.dwVideoBitRate;
    to->fVideoFrameRate = from.fVideoFrameRate;
    to->dwSampleRate = from.dwSampleRate;
    to->wAudioChannels = from.wAudioChannels;
    to->dwAudioBitRate = from.dwAudioBitRate;
    to->llDurationMs = from.llDurationMs;
}

// Each row marks every pairing of its two lists, and the closing -1 is what ends each walk. The
// MP4 target row, H264 with four sounds, sets [3][3][1], [3][3][2], [3][3][3] and [3][3][12].
// Cells are only set here, so the caller zeroes the matrix first.
void FillMatrix(uint8_t (&matrix)[FORMAT_COUNT][VIDEO_INDEX_COUNT][AUDIO_INDEX_COUNT],
                const engine_tables::SupportRow* rows, int count)
{
    for (int r = 0; r < count; ++r) {
        for (const int32_t* v = rows[r].videos; *v >= 0; ++v) {
            for (const int32_t* a = rows[r].audios; *a >= 0; ++a) {
                matrix[rows[r].format][*v][*a] = 1;
            }
        }
    }
}

}  // namespace

ConvertEngine::ConvertEngine()
{
    // -1 marks an unused slot because 0 is a real index, TOV264 for video and MP2 for audio.
    std::fill(std::begin(m_nVideoList), std::end(m_nVideoList), -1);
    std::fill(std::begin(m_nAudioList), std::end(m_nAudioList), -1);
}

ConvertEngine::~ConvertEngine()
{
    DestroyHandle();
}

bool ConvertEngine::CreateHandle()
{
    // The old handle goes first, or overwriting the member would leak it. If the creation then
    // fails, the engine is left with no handle.
    DestroyHandle();
    m_hHandle = TVX_CreateHandle();
    return m_hHandle != nullptr;
}

void ConvertEngine::DestroyHandle()
{
    if (m_hHandle != nullptr) {
        TVX_DestroyHandle(m_hHandle);
        // Nulled so that the destructor, or a later CreateHandle, does not destroy the same handle
        // twice.
        m_hHandle = nullptr;
    }
}

bool ConvertEngine::GetFileInfo(const QString& path, MEDIA_INFO* info)
{
    // Cleared first, so that nothing of the previous source shows through where the layer leaves a
    // field unwritten.
    std::memset(&m_srcInfo, 0, sizeof(m_srcInfo));
    // The temporary UTF-8 array lives to the end of the full expression, so its pointer holds for
    // the whole call.
    if (TVX_GetFileInfo(m_hHandle, path.toUtf8().constData(), &m_srcInfo) != 0) {
        return false;
    }
    if (info != nullptr) {
        CopyReadFields(m_srcInfo, info);
    }
    return true;
}

// Fills the same m_srcInfo as GetFileInfo, so ParseSourceMediaInfo works on whichever of the two
// ran last.
bool ConvertEngine::GetSourceMediaInfo(MEDIA_INFO* info)
{
    std::memset(&m_srcInfo, 0, sizeof(m_srcInfo));
    if (TVX_GetSourceMediaInfo(m_hHandle, &m_srcInfo) != 0) {
        return false;
    }
    if (info != nullptr) {
        CopyReadFields(m_srcInfo, info);
    }
    return true;
}

bool ConvertEngine::SetTargetMediaInfo(const MEDIA_INFO* info)
{
    if (info == nullptr) {
        return false;
    }
    // The layer is handed the engine's own copy, which lives as long as the engine, and not the
    // caller's record.
    m_dstInfo = *info;
    return TVX_SetTargetMediaInfo(m_hHandle, &m_dstInfo) == 0;
}

int32_t ConvertEngine::SetDecryptKey(const char* key, int32_t length)
{
    if (m_hHandle == nullptr) {
        return kNoHandle;
    }
    return TVX_SetDecryptKey(m_hHandle, 1, key, length);
}

bool ConvertEngine::SetSourceSessionInfo(SOURCE_SESSION_INFO* session)
{
    return TVX_SetSourceSessionInfo(m_hHandle, 1, session) == 0;
}

bool ConvertEngine::SetFileSwitch(int32_t sizeMB)
{
    return TVX_SetFileSwitch(m_hHandle, 1, sizeMB) == 0;
}

bool ConvertEngine::Start(const char* source, const char* target)
{
    return TVX_Start(m_hHandle, source, target) == 0;
}

bool ConvertEngine::InputSourceData(int32_t kind, const uint8_t* data, int32_t length)
{
    return TVX_InputSourceData(m_hHandle, kind, data, length) == 0;
}

bool ConvertEngine::GetProgress(float* fraction)
{
    return TVX_GetProgress(m_hHandle, fraction) == 0;
}

bool ConvertEngine::GetWrittenLength(int64_t* ms)
{
    return TVX_GetWrittenLength(m_hHandle, ms) == 0;
}

bool ConvertEngine::Pause(int32_t pause)
{
    return TVX_Pause(m_hHandle, pause) == 0;
}

bool ConvertEngine::Stop()
{
    return TVX_Stop(m_hHandle) == 0;
}

bool ConvertEngine::SetEndCallBack(TVX_EndCallBack ended, void* user)
{
    return TVX_SetEndCallBack(m_hHandle, ended, user) == 0;
}

// A code without a table entry gives an empty name and index -1, while an entry marked NO_INDEX
// gives a name and still -1. FLV, code 10, thus becomes "FLV" with -1, and a refusal can name it.
void ConvertEngine::ParseSourceMediaInfo()
{
    using namespace engine_tables;
    const SourceEntry* format = SourceFormat(m_srcInfo.dwSysFormat);
    const SourceEntry* video = SourceVideo(m_srcInfo.dwVideoCodec);
    const SourceEntry* audio = SourceAudio(m_srcInfo.dwAudioCodec);
    m_strSrcFormatName = format != nullptr ? QString::fromLatin1(format->name) : QString();
    m_strSrcVideoName = video != nullptr ? QString::fromLatin1(video->name) : QString();
    // Pictures of a codec without a code of ours are named as the file names them, so that a
    // refusal says which codec it is.
    const QString storedVideo = StoredCodecName(m_srcInfo.szVideoCodecName);
    // Code 0 has a table entry, NONE, so a null test alone would describe a file with pictures as
    // having none. When the stored name is blank, the table's result stands.
    if (m_srcInfo.dwHasVideo != 0 && (video == nullptr || m_srcInfo.dwVideoCodec == 0) &&
        !storedVideo.isEmpty()) {
        m_strSrcVideoName = storedVideo;
    }
    m_strSrcAudioName = audio != nullptr ? QString::fromLatin1(audio->name) : QString();
    m_nSrcFormatIndex = format != nullptr ? format->index : NO_INDEX;
    m_nSrcVideoIndex = video != nullptr ? video->index : NO_INDEX;
    m_nSrcAudioIndex = audio != nullptr ? audio->index : NO_INDEX;
    // Sound the layer has no code for is sound all the same: taken for none, it would be left
    // out of the output without a word. It is named and refused like any sound not converted.
    if (m_srcInfo.dwHasAudio != 0 && m_srcInfo.dwAudioCodec == 0) {
        const QString storedAudio = StoredCodecName(m_srcInfo.szAudioCodecName);
        m_strSrcAudioName =
            storedAudio.isEmpty() ? GetLanguageText(QStringLiteral("FMT_Unknow")) : storedAudio;
        // The table maps code 0 to AUDIO_INDEX_NONE, which the support rows accept, so the index
        // has to be forced back to -1 for the source to be refused.
        m_nSrcAudioIndex = NO_INDEX;
    }
    m_bSrcUnusable = false;
}

bool ConvertEngine::AnalyzeFile(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    // Zeroed so that an analysis that writes nothing reads as undamaged: the indices then stay as
    // parsed and only the return value tells of the failure.
    uint8_t result[kAnalysisBytes] = {};
    SCOPRA_HANDLE handle = SCOPRA_CreateHandle();
    if (handle == nullptr) {
        return false;
    }
    const int32_t analysed = SCOPRA_AnalyzeFileEX(handle, path.toUtf8().constData(), result);
    SCOPRA_DestroyHandle(handle);
    int32_t unusable = 0;
    // The mark sits in a plain byte buffer with no promised alignment, so it is copied out and not
    // read through a cast pointer.
    std::memcpy(&unusable, result + kUnusableOffset, sizeof(unusable));
    m_bSrcUnusable = unusable != 0;
    if (unusable != 0) {
        m_nSrcFormatIndex = m_nSrcVideoIndex = m_nSrcAudioIndex = -1;
    }
    // Tells only whether the analysis ran. Damage is reported through the indices of -1, which
    // make IsSupportedSource refuse the file.
    return analysed == 0;
}

void ConvertEngine::InitSupportTables()
{
    std::memset(m_bySrcSupport, 0, sizeof(m_bySrcSupport));
    std::memset(m_byDstSupport, 0, sizeof(m_byDstSupport));
    FillMatrix(m_bySrcSupport, engine_tables::kSourceRows, engine_tables::kSourceRowCount);
    FillMatrix(m_byDstSupport, engine_tables::kTargetRows, engine_tables::kTargetRowCount);
}

bool ConvertEngine::IsSupportedSource()
{
    // Refills both matrices, so the target lists can be read after this call as well.
    InitSupportTables();
    // An index of -1 would read outside the matrix, so this test has to precede the lookup. MP4
    // with H265 and AAC then finds [3][11][1] set, while MP4 with MP2 finds 0.
    if (m_nSrcFormatIndex < 0 || m_nSrcVideoIndex < 0 || m_nSrcAudioIndex < 0) {
        return false;
    }
    return m_bySrcSupport[m_nSrcFormatIndex][m_nSrcVideoIndex][m_nSrcAudioIndex] == 1;
}

QString ConvertEngine::UnsupportedSourceReason()
{
    if (IsSupportedSource()) {
        return QString();
    }
    const auto named = [](const QString& name) {
        return name.isEmpty() ? GetLanguageText(QStringLiteral("FMT_Unknow")) : name;
    };
    // The first matching cause wins. Damage is tested ahead of the indices because it also sets
    // them to -1 and would otherwise be told as an unknown container.
    if (m_bSrcUnusable) {
        return GetLanguageText(QStringLiteral("FMT_ErrSourceUnreadable"));
    }
    // Has to precede the video test: without pictures the video code 0 maps to -1, and the user
    // would read of an unsupported codec called NONE.
    if (m_srcInfo.dwHasVideo == 0 && m_srcInfo.dwHasAudio != 0) {
        return GetLanguageText(QStringLiteral("FMT_ErrSourceNoVideo"));
    }
    if (m_nSrcFormatIndex < 0) {
        return GetLanguageText(QStringLiteral("FMT_ErrSourceContainer"))
            .arg(named(m_strSrcFormatName));
    }
    if (m_nSrcVideoIndex < 0) {
        return GetLanguageText(QStringLiteral("FMT_ErrSourceVideo")).arg(named(m_strSrcVideoName));
    }
    if (m_nSrcAudioIndex < 0) {
        return GetLanguageText(QStringLiteral("FMT_ErrSourceSound")).arg(named(m_strSrcAudioName));
    }
    // Each part is known by itself but no source row joins them, as with H265 in AVI. Valid
    // indices come from table entries, so the three names are filled.
    return GetLanguageText(QStringLiteral("FMT_ErrSourceCombination"))
        .arg(m_strSrcFormatName, m_strSrcVideoName, m_strSrcAudioName);
}

void ConvertEngine::SetTargetFormatIndex(int index)
{
    // The index is stored even where the table keeps the old code, so the two can part: MKV (11)
    // chosen after MP4 (3) leaves code 5.
    m_nDstFormatIndex = index;
    SetCode(engine_tables::TargetFormat(index), m_nDstFormatCode);
}

void ConvertEngine::SetTargetVideoIndex(int index)
{
    m_nDstVideoIndex = index;
    SetCode(engine_tables::TargetVideo(index), m_nDstVideoCode);
}

void ConvertEngine::SetTargetAudioIndex(int index)
{
    m_nDstAudioIndex = index;
    SetCode(engine_tables::TargetAudio(index), m_nDstAudioCode);
}

void ConvertEngine::GetTargetVideoList(int list[VIDEO_INDEX_COUNT], int* count)
{
    std::fill(list, list + VIDEO_INDEX_COUNT, -1);
    std::fill(std::begin(m_nVideoList), std::end(m_nVideoList), -1);
    m_nVideoCount = 0;
    if (m_nDstFormatIndex >= 0 && m_nDstFormatIndex < FORMAT_COUNT) {
        for (int v = 0; v < VIDEO_INDEX_COUNT; ++v) {
            for (int a = 0; a < AUDIO_INDEX_COUNT; ++a) {
                if (m_byDstSupport[m_nDstFormatIndex][v][a] == 1) {
                    list[m_nVideoCount] = m_nVideoList[m_nVideoCount] = v;
                    ++m_nVideoCount;
                    // One sound is enough to list the video. Without the break PS would write its
                    // two videos once for each of eight sounds, 16 entries into a list of 15.
                    break;
                }
            }
        }
    }
    if (count != nullptr) {
        *count = m_nVideoCount;
    }
}

void ConvertEngine::GetTargetAudioList(int videoIndex, int list[AUDIO_INDEX_COUNT], int* count)
{
    // Only the index moves here; the layer's video code changes through SetTargetVideoIndex.
    m_nDstVideoIndex = videoIndex;
    std::fill(list, list + AUDIO_INDEX_COUNT, -1);
    std::fill(std::begin(m_nAudioList), std::end(m_nAudioList), -1);
    m_nAudioCount = 0;
    const bool valid = m_nDstFormatIndex >= 0 && m_nDstFormatIndex < FORMAT_COUNT &&
                       videoIndex >= 0 && videoIndex < VIDEO_INDEX_COUNT;
    // With a format or video out of range the loop never starts, leaving a list of -1 and a count
    // of 0.
    for (int a = 0; valid && a < AUDIO_INDEX_COUNT; ++a) {
        if (m_byDstSupport[m_nDstFormatIndex][videoIndex][a] == 1) {
            list[m_nAudioCount] = m_nAudioList[m_nAudioCount] = a;
            ++m_nAudioCount;
        }
    }
    if (count != nullptr) {
        *count = m_nAudioCount;
    }
}

// The extension includes its dot and does not identify the format: indices 2 and 3 both give
// ".mp4".
QString ConvertEngine::GetTargetExtension(int index)
{
    const engine_tables::TargetEntry* entry = engine_tables::TargetFormat(index);
    return entry != nullptr ? QString::fromLatin1(entry->extension) : QString();
}

QString ConvertEngine::GetTargetFormatName(int index)
{
    return NameOf(engine_tables::TargetFormat(index));
}

QString ConvertEngine::GetTargetVideoName(int index)
{
    return NameOf(engine_tables::TargetVideo(index));
}

QString ConvertEngine::GetTargetAudioName(int index)
{
    return NameOf(engine_tables::TargetAudio(index));
}
