// The converter's gateway to the conversion layer (TVX_) and the file analyser (SCOPRA_): one
// conversion handle, the maps between the converter's format, video and audio indices and the
// layer's codes, names and extensions, and the two matrices of readable sources and writable
// targets. A plain class; every user owns its own, used by one thread at a time.
#pragma once

#include <cstdint>

#include <QString>

#include "ConvertTaskRecords.h"
#include "Trevox.h"
#include "TrevoxEnd.h"

class ConvertEngine {
public:
    ConvertEngine();
    ~ConvertEngine();
    ConvertEngine(const ConvertEngine&) = delete;
    ConvertEngine& operator=(const ConvertEngine&) = delete;

    // Drops an existing handle, then takes a new one; true when there is one.
    bool CreateHandle();
    void DestroyHandle();

    // The source's description from the layer; the ten fields the converter reads are copied into
    // `info` at their offsets, nothing else of it is touched.
    bool GetFileInfo(const QString& path, MEDIA_INFO* info);
    bool GetSourceMediaInfo(MEDIA_INFO* info);
    bool SetTargetMediaInfo(const MEDIA_INFO* info);
    // The layer's result (0 success); 0x800000FF without a handle.
    int32_t SetDecryptKey(const char* key, int32_t length);
    bool SetSourceSessionInfo(SOURCE_SESSION_INFO* session);
    bool SetFileSwitch(int32_t sizeMB);
    // `source` null: live input through InputSourceData.
    bool Start(const char* source, const char* target);
    bool InputSourceData(int32_t kind, const uint8_t* data, int32_t length);
    bool GetProgress(float* fraction);
    // Once the conversion has ended: the length of the media it wrote, in milliseconds.
    bool GetWrittenLength(int64_t* ms);
    bool Pause(int32_t pause);
    bool Stop();
    // `ended` hears, on the layer's thread, of each conversion of the handle that ends by itself;
    // none after Stop or DestroyHandle returns. False without a handle.
    bool SetEndCallBack(TVX_EndCallBack ended, void* user);

    // Maps the last source description's codes to names and indices (-1: not one of ours).
    void ParseSourceMediaInfo();
    QString GetSourceFormatName() const { return m_strSrcFormatName; }
    QString GetSourceVideoName() const { return m_strSrcVideoName; }
    QString GetSourceAudioName() const { return m_strSrcAudioName; }
    int GetSourceFormatIndex() const { return m_nSrcFormatIndex; }
    int GetSourceVideoIndex() const { return m_nSrcVideoIndex; }
    int GetSourceAudioIndex() const { return m_nSrcAudioIndex; }
    // Why the source parsed last is not supported, for the user: its container, its video or
    // its sound codec, the three together, or a damaged file. Empty for a supported source.
    QString UnsupportedSourceReason();

    // The analyser's second opinion; an unusable file gets source indices of -1.
    bool AnalyzeFile(const QString& path);
    void InitSupportTables();
    bool IsSupportedSource();

    void SetTargetFormatIndex(int index);
    void SetTargetVideoIndex(int index);
    void SetTargetAudioIndex(int index);
    int GetTargetFormatCode() const { return m_nDstFormatCode; }
    int GetTargetVideoCode() const { return m_nDstVideoCode; }
    int GetTargetAudioCode() const { return m_nDstAudioCode; }
    // The video indices the target format writes, ascending; the rest of `list` is -1.
    void GetTargetVideoList(int list[VIDEO_INDEX_COUNT], int* count);
    // The audio indices the target format writes with `videoIndex`, which becomes the target's.
    void GetTargetAudioList(int videoIndex, int list[AUDIO_INDEX_COUNT], int* count);

    static QString GetTargetExtension(int index);
    static QString GetTargetFormatName(int index);
    static QString GetTargetVideoName(int index);
    static QString GetTargetAudioName(int index);

private:
    uint8_t& SourceCell(int format, int video, int audio);
    uint8_t& TargetCell(int format, int video, int audio);

    TVX_HANDLE m_hHandle = nullptr;
    MEDIA_INFO m_srcInfo{};
    MEDIA_INFO m_dstInfo{};
    QString m_strSrcFormatName;
    QString m_strSrcVideoName;
    QString m_strSrcAudioName;
    uint8_t m_bySrcSupport[FORMAT_COUNT][VIDEO_INDEX_COUNT][AUDIO_INDEX_COUNT] = {};
    uint8_t m_byDstSupport[FORMAT_COUNT][VIDEO_INDEX_COUNT][AUDIO_INDEX_COUNT] = {};
    int32_t m_nVideoList[VIDEO_INDEX_COUNT];
    int32_t m_nAudioList[AUDIO_INDEX_COUNT];
    int32_t m_nVideoCount = 0;
    int32_t m_nAudioCount = 0;
    int32_t m_nSrcFormatIndex = -1;
    int32_t m_nSrcVideoIndex = -1;
    int32_t m_nSrcAudioIndex = -1;
    bool m_bSrcUnusable = false;  // the analysis found the source damaged
    int32_t m_nDstFormatIndex = -1;
    int32_t m_nDstVideoIndex = -1;
    int32_t m_nDstAudioIndex = -1;
    int32_t m_nDstFormatCode = -1;
    int32_t m_nDstVideoCode = -1;
    int32_t m_nDstAudioCode = -1;
};
