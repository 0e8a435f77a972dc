#include "ImportFolderThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "ConvertEngine.h"
#include "ConvertUtils.h"
#include "FileConvertProcess.h"
#include "LanguageTables.h"

namespace {

// The layer decides with the first picture, late on a busy machine; the bound only keeps a layer
// that never answers from holding the import up.
const std::chrono::seconds kEncryptionVerdictBound(10);
// How often the wait looks at its clock; a verdict or a stop ends a look at once.
const std::chrono::milliseconds kClockLook(100);
constexpr int32_t kNoVerdict = -1;

// The digits starting at `at`, whose end is returned in `end`.
QStringView DigitRun(QStringView text, qsizetype at, qsizetype* end)
{
    qsizetype stop = at;
    while (stop < text.size() && text[stop].isDigit()) {
        ++stop;
    }
    *end = stop;
    return text.mid(at, stop - at);
}

// Runs of digits compare by their value (clip_2 before clip_10, clip_01 before clip_2), the rest
// without regard to case; names equal so far keep a stable order by their exact text.
bool NaturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = 0;
            qsizetype endB = 0;
            QStringView numberA = DigitRun(a, i, &endA);
            QStringView numberB = DigitRun(b, j, &endB);
            while (numberA.size() > 1 && numberA.front() == QLatin1Char('0')) {
                numberA = numberA.mid(1);
            }
            while (numberB.size() > 1 && numberB.front() == QLatin1Char('0')) {
                numberB = numberB.mid(1);
            }
            if (numberA.size() != numberB.size()) {
                return numberA.size() < numberB.size();
            }
            if (const int order = numberA.compare(numberB); order != 0) {
                return order < 0;
            }
            i = endA;
            j = endB;
            continue;
        }
        const QChar x = a[i].toCaseFolded();
        const QChar y = b[j].toCaseFolded();
        if (x != y) {
            return x < y;
        }
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) {
        return (a.size() - i) < (b.size() - j);
    }
    return a < b;
}

}  // namespace

ImportFolderThread::ImportFolderThread() : QThread(nullptr)
{
    // The run tears its probing objects down after the last file, and a receiver that still finds
    // the worker running takes the import for unfinished and drops its tasks: the finish is told
    // from the owner's thread once the thread has ended.
    connect(this, &QThread::finished, this, &ImportFolderThread::OnRunEnded, Qt::QueuedConnection);
}

ImportFolderThread::~ImportFolderThread()
{
    {
        std::lock_guard<std::mutex> lock(m_verdictMutex);
        m_bStop = true;
    }
    m_verdictArrived.notify_all();
    wait();
}

bool ImportFolderThread::SetImportFolder(const QString& folder, int freeSlots)
{
    if (isRunning()) {
        return false;
    }
    m_strFolder = folder;
    m_nFreeSlots = freeSlots;
    m_bFromFolder = true;
    return true;
}

bool ImportFolderThread::SetImportFiles(const QStringList& files, int freeSlots)
{
    if (isRunning()) {
        return false;
    }
    m_listFiles = files;
    m_nFreeSlots = freeSlots;
    m_bFromFolder = false;
    return true;
}

void ImportFolderThread::StartImport()
{
    m_bStop = false;
    if (!isRunning()) {
        start(QThread::InheritPriority);
    }
}

void ImportFolderThread::GetImportCounts(int* added, int* scanned) const
{
    if (added != nullptr) {
        *added = m_nAddedCount;
    }
    if (scanned != nullptr) {
        *scanned = m_nScannedCount;
    }
}

void ImportFolderThread::GetImportedItems(std::vector<ITEM_INFO>* items) const
{
    if (items != nullptr) {
        *items = m_vecItems;
    }
}

void ImportFolderThread::run()
{
    m_vecItems.clear();
    m_listRefused.clear();
    m_nAddedCount = 0;
    m_nScannedCount = 0;
    // The probing objects live on this thread for the run only.
    m_pConvertEngine = std::make_unique<ConvertEngine>();
    m_pFileProcess = std::make_unique<FileConvertProcess>();
    m_pConvertEngine->InitSupportTables();
    m_outcome = m_bFromFolder ? ImportFromFolder() : ImportFromList();
    m_pFileProcess.reset();
    m_pConvertEngine.reset();
}

void ImportFolderThread::OnRunEnded()
{
    const Outcome outcome = m_outcome;
    if (outcome != Outcome::Stopped) {
        emit SigImportFinished(outcome == Outcome::Done);
    }
}

ImportFolderThread::Outcome ImportFolderThread::ImportFromFolder()
{
    // A folder that is not there ends the run as a stop does: there is nothing to tell.
    if (!QFileInfo(m_strFolder).isDir()) {
        return Outcome::Stopped;
    }
    // Every file is met, with an extension or without (cameras name recordings without one): a
    // file left out is named with its reason.
    QDirIterator it(m_strFolder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext()) {
        if (m_bStop) {
            return Outcome::Stopped;
        }
        paths.append(QFileInfo(it.next()).absoluteFilePath());
    }
    // The disk's order means nothing to a user: names in the order a file manager shows them.
    std::sort(paths.begin(), paths.end(), NaturalLess);
    for (const QString& path : paths) {
        if (m_bStop) {
            return Outcome::Stopped;
        }
        ++m_nScannedCount;
        if (Accept(path) == Outcome::SlotsFull) {
            return Outcome::SlotsFull;
        }
    }
    return Outcome::Done;
}

ImportFolderThread::Outcome ImportFolderThread::ImportFromList()
{
    for (const QString& path : m_listFiles) {
        if (m_bStop) {
            return Outcome::Stopped;
        }
        if (Accept(path) == Outcome::SlotsFull) {
            return Outcome::SlotsFull;
        }
    }
    return Outcome::Done;
}

ImportFolderThread::Outcome ImportFolderThread::Accept(const QString& path)
{
    if (!ProbeFile(path)) {
        m_listRefused << GetFileName(path) + QStringLiteral(": ") + m_strRefusal;
        return Outcome::Done;
    }
    // The slots are counted before the task is added, so the limit is never passed.
    if (m_nAddedCount >= m_nFreeSlots) {
        return Outcome::SlotsFull;
    }
    m_vecItems.push_back(m_item);
    ++m_nAddedCount;
    return Outcome::Done;
}

bool ImportFolderThread::ProbeFile(const QString& path)
{
    std::memset(&m_item, 0, sizeof(m_item));
    const QString native = QDir::toNativeSeparators(path);
    // A path that does not fit its field whole would name another file.
    if (!CopyRecordText(m_item.szSrcPath, sizeof(m_item.szSrcPath), native.toUtf8()) ||
        !CopyRecordText(m_item.szSrcName, sizeof(m_item.szSrcName), GetFileName(native).toUtf8())) {
        m_strRefusal = GetLanguageText(QStringLiteral("FMT_SourcePathTooLong"));
        return false;
    }
    m_strRefusal = GetLanguageText(QStringLiteral("FMT_ErrSourceUnreadable"));
    m_item.llFileSize = GetFileSize(native);

    ConvertEngine& engine = *m_pConvertEngine;
    if (!engine.CreateHandle()) {
        return false;
    }
    MEDIA_INFO info;
    std::memset(&info, 0, sizeof(info));
    const bool described = engine.GetFileInfo(native, &info);
    engine.DestroyHandle();
    if (!described) {
        return false;
    }
    engine.ParseSourceMediaInfo();
    engine.AnalyzeFile(native);
    MEDIA_PARA& para = m_item.stSrcPara;
    para.nFormat = engine.GetSourceFormatIndex();
    para.nVideoType = engine.GetSourceVideoIndex();
    para.nAudioType = engine.GetSourceAudioIndex();
    para.nWidth = info.wVideoWidth;
    para.nHeight = info.wVideoHeight;
    para.nVideoBitRate = info.dwVideoBitRate;
    para.fFrameRate = info.fVideoFrameRate;
    para.nChannels = info.wAudioChannels;
    para.nSampleRate = info.dwSampleRate;
    para.nAudioBitRate = info.dwAudioBitRate;
    m_item.llDurationMs = info.llDurationMs;
    // A stream that declares no bit rate has the file's: its size over its media's length, which
    // a clock that leaps or restarts inside the file does not change.
    if (para.nVideoBitRate == 0) {
        para.nVideoBitRate = AverageBitRateKbps(m_item.llFileSize, m_item.llDurationMs);
    }

    // Every file is shown to the playback layer: a recording can be encrypted whatever its
    // header says about its bit rate, and only the layer tells.
    bool encrypted = false;
    if (m_pFileProcess->OpenFile(native)) {
        encrypted = ProbeEncryption();
        m_pFileProcess->CloseFile();
    }
    m_item.nEncryptFlag = encrypted ? 1 : 0;
    m_strRefusal = engine.UnsupportedSourceReason();
    return engine.IsSupportedSource();
}

bool ImportFolderThread::SetVerdictClock(Clock clock)
{
    if (isRunning()) {
        return false;
    }
    m_verdictClock = std::move(clock);
    return true;
}

bool ImportFolderThread::ProbeEncryption()
{
    {
        std::lock_guard<std::mutex> lock(m_verdictMutex);
        m_nVerdict = kNoVerdict;
    }
    if (!m_pFileProcess->SetEncryptTypeCallBack(&ImportFolderThread::OnEncryptType, this)) {
        return false;
    }
    const auto deadline = m_verdictClock() + kEncryptionVerdictBound;
    std::unique_lock<std::mutex> lock(m_verdictMutex);
    const auto decided = [this] { return m_nVerdict != kNoVerdict || m_bStop; };
    while (!decided() && m_verdictClock() < deadline) {
        m_verdictArrived.wait_for(lock, kClockLook, decided);
    }
    if (!decided()) {
        qDebug("ImportFolderThread::ProbeEncryption: no verdict in %lld s, taken as plain",
               static_cast<long long>(kEncryptionVerdictBound.count()));
    }
    return m_nVerdict > 0;
}

void ImportFolderThread::OnEncryptType(int32_t encryptType, void* user)
{
    auto* self = static_cast<ImportFolderThread*>(user);
    {
        std::lock_guard<std::mutex> lock(self->m_verdictMutex);
        self->m_nVerdict = encryptType;
    }
    self->m_verdictArrived.notify_all();
}
