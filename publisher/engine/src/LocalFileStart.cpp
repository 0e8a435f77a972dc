/*
 * Decides whether a recording can be published and where its data starts. CheckLocalFile tests
 * existence, format, encryption and opening in turn, then tries a transform on the header that
 * ReadLocalFileStart finds; the first failure gives the code. The publishing thread calls
 * ReadLocalFileStart again on its own open file.
 */
#include "LocalFileStart.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#include "CPlayHelper.h"
#include "Morvex.h"
#include "engine/LocalFileCheck.h"
#include "engine/PublishRecords.h"
#include "probe/PublishCapability.h"

bool ReadLocalFileStart(std::FILE* file, const QString& path, LocalFileStart* start)
{
    if (file == nullptr || start == nullptr)
        return false;
    MediaHeader own;
    // A file shorter than the header, or with another magic, falls through to the probe. On
    // success the read itself has left the position at dataOffset.
    if (std::fseek(file, 0, SEEK_SET) == 0 &&
        std::fread(&own, 1, MEDIA_HEADER_SIZE, file) == MEDIA_HEADER_SIZE &&
        own.magic == MAGIC_MEDIA_HEADER) {
        start->header = own;
        start->dataOffset = static_cast<long>(MEDIA_HEADER_SIZE);
        return true;
    }
    mediaprobe::ProbeResult probe{};
    if (!mediaprobe::ProbeLocalFile(path.toUtf8().constData(), &probe))
        return false;
    start->header = MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, probe.systemFormat,
                                probe.videoCodec, probe.audioCodec, probe.audioChannels,
                                probe.audioBitsPerSample, probe.audioSampleRate,
                                probe.audioBitRate);
    start->dataOffset = 0;
    // The header attempt above has moved the position, so the file goes back to its first byte,
    // which here is already data.
    return std::fseek(file, 0, SEEK_SET) == 0;
}

bool TransformStartsFrom(const MediaHeader& header)
{
    // The transform gets a pointer to a copy, so the caller's header cannot change.
    MediaHeader copy = header;
    MorvexCreateParam param{};
    param.header = &copy;
    param.headerLength = MEDIA_HEADER_SIZE;
    param.targetType = MORVEX_TARGET_RTP;
    param.packetSize = kTransformPacketSize;
    void* transform = nullptr;
    // Only creation is tried and no media is fed: success means the header was accepted, not that
    // the data is sound.
    if (MORVEX_Create(&transform, &param) != MORVEX_OK)
        return false;
    MORVEX_Release(transform);
    return true;
}

int CheckLocalFile(const QString& path, int publishType)
{
    if (!QFileInfo::exists(path))
        return kDetFileMissing;
    int code = mediaprobe::DetectLocalFile(path.toUtf8().constData(), publishType);
    // A file the shared library cannot read as media is not published. A fisheye recording is:
    // its pictures go out as they are, marking and all, for players that unwarp them.
    bool fisheye = false;
    // Overrides the detector's answer, even an accepted one.
    if (!CPlayHelper::IsSRFile(path, &fisheye))
        code = mediaprobe::PUBLISH_CHECK_NOT_RECOGNISED;
    if (!mediaprobe::IsPublishAccepted(code))
        return code;
    // The publisher has no key to decrypt the pictures with.
    bool encrypted = false;
    if (CPlayHelper::IsEncryption(path, &encrypted) && encrypted)
        return kDetEncrypted;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (file == nullptr)
        return kDetCannotOpen;
    LocalFileStart start;
    const bool read = ReadLocalFileStart(file, path, &start);
    std::fclose(file);
    // The transform is tried only if the read filled start. On success the detector's own code is
    // passed on, as the caller reports it.
    return read && TransformStartsFrom(start.header) ? code : kDetNoTransform;
}
