// Stand-ins for what the wizard's add pages take from elsewhere: a playback probe that gives the
// verdict a test says at once (or never, as a library that does not answer), an import worker that
// turns prepared records into a finished import on the next turn of the event loop, and a
// device-stream page with a record and a verdict.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstring>
#include <vector>

#include "FilePreviewProbe.h"
#include "FolderImportWorker.h"
#include "StreamPageSlot.h"

class FakePreviewProbe : public FilePreviewProbe {
public:
    explicit FakePreviewProbe(const bool* encrypted, int seconds = 100)
        : m_encrypted(encrypted), m_seconds(seconds)
    {
    }
    bool OpenFile(const QString&) override { return true; }
    int GetFileTime() override { return m_seconds; }
    bool SetEncryptTypeCallBack(EncryptCallback callback, void* user) override
    {
        if (!silent)
            callback(*m_encrypted ? 1 : 0, user);
        return true;
    }
    void CloseFile() override {}

    // Plays without ever giving a verdict.
    bool silent = false;

private:
    const bool* m_encrypted;
    int m_seconds;
};

inline ITEM_INFO MakeRecord(const char* name, int audio, int width = 704, int height = 576)
{
    ITEM_INFO item;
    std::memset(&item, 0, sizeof(item));
    qstrcpy(item.szSrcPath, (QByteArray("/media/") + name).constData());
    qstrcpy(item.szSrcName, name);
    item.stSrcPara.nFormat = FORMAT_PS;
    item.stSrcPara.nVideoType = VIDEO_INDEX_H264;
    item.stSrcPara.nAudioType = audio;
    item.stSrcPara.nWidth = width;
    item.stSrcPara.nHeight = height;
    return item;
}

class FakeImportWorker : public FolderImportWorker {
public:
    // The records an import of anything finds, before the slot limit.
    std::vector<ITEM_INFO> found;
    int lastFreeSlots = -1;
    int imports = 0;

    void SetImportFolder(const QString&, int freeSlots) override { lastFreeSlots = freeSlots; }
    void SetImportFiles(const QStringList&, int freeSlots) override { lastFreeSlots = freeSlots; }
    bool StartImport() override
    {
        m_running = true;
        ++imports;
        QTimer::singleShot(0, this, [this] {
            const size_t room = lastFreeSlots > 0 ? static_cast<size_t>(lastFreeSlots) : 0;
            m_items.assign(found.begin(), found.begin() + std::min(room, found.size()));
            m_running = false;
            emit SigImportFinished(m_items.size() == found.size());
        });
        return true;
    }
    bool IsImporting() const override { return m_running; }
    void GetImportCounts(int* added, int* scanned) const override
    {
        *added = static_cast<int>(m_items.size());
        *scanned = static_cast<int>(found.size());
    }
    void GetImportedItems(std::vector<ITEM_INFO>* items) override { *items = m_items; }

private:
    bool m_running = false;
    std::vector<ITEM_INFO> m_items;
};

// A device-stream page: a plain widget whose check and record the test sets.
struct FakeStreamPage {
    bool accept = true;
    STREAM_ITEM_INFO record{};

    StreamPageSlot Slot()
    {
        StreamPageSlot slot;
        slot.page = new QWidget;
        slot.check = [this] { return accept; };
        slot.fill = [this](STREAM_ITEM_INFO* out) { *out = record; };
        return slot;
    }
};
