// Records and helpers that the file-task tests share: a task for a fixture converted to TS with
// H.264 and G.711 mu-law, the fixture key, and a wait on a condition with a generous bound.
#pragma once

#include <cstring>
#include <string>

#include <QByteArray>
#include <QString>

#include "ConvertTaskRecords.h"
#include "ConvertUtils.h"
#include "TestEnv.h"

namespace filetaskkit {

inline QString Fixture(const char* name)
{
    return QString::fromStdString(testenv::Fixture(name));
}

// A not-started task for `source` whose output folder is `folder` (ending in '/').
inline ITEM_INFO MakeItem(const QString& source, const QString& folder, int32_t encryptFlag = 0)
{
    ITEM_INFO item;
    std::memset(&item, 0, sizeof(item));
    CopyRecordText(item.szSrcPath, sizeof(item.szSrcPath), source.toUtf8());
    CopyRecordText(item.szSrcName, sizeof(item.szSrcName), GetFileName(source).toUtf8());
    item.llFileSize = GetFileSize(source);
    CopyRecordText(item.szDstPath, sizeof(item.szDstPath), (folder + GetFileName(source)).toUtf8());
    item.stDstPara.nFormat = FORMAT_TS;
    item.stDstPara.nVideoType = VIDEO_INDEX_H264;
    item.stDstPara.nAudioType = AUDIO_INDEX_G711U;
    item.stDstPara.nSampleRate = 8000;
    item.nEncryptFlag = encryptFlag;
    return item;
}

// A task that takes several seconds: the 20 s clip scaled up, so every picture is encoded again.
inline ITEM_INFO MakeSlowItem(const QString& folder)
{
    ITEM_INFO item = MakeItem(Fixture("converter/clip_long.mkv"), folder);
    item.stDstPara.nWidth = 1920;
    item.stDstPara.nHeight = 1080;
    return item;
}

// The key the encrypted fixtures were written with, in a 32-byte key field.
inline QByteArray FixtureKey()
{
    QByteArray key("fixture-key-0123");
    key.resize(32, '\0');
    return key;
}

}  // namespace filetaskkit
