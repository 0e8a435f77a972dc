/*
 * Times one list of clips converted two ways into a folder emptied first: through the task table's
 * queue, waiting in a nested event loop, and one after another on a single runner polled for
 * progress. Both return seconds, or -1 as soon as one clip is found not to have finished.
 */
#include "FolderQueueRun.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "ConvertUtils.h"
#include "FileConvertProcess.h"
#include "FileCvtTableWidget.h"
#include "FileTaskQueue.h"
#include "converter/FileTaskKit.h"

namespace convertbench {
namespace {

// Ten minutes: for the whole queue in QueueSeconds, but for each clip anew in SingleSeconds.
constexpr int kQueueBoundMs = 600000;
constexpr std::chrono::milliseconds kPoll{1};

}  // namespace

double QueueSeconds(const QStringList& clips, const QString& folder)
{
    QDir(folder).removeRecursively();
    FileCvtTableWidget table;
    if (!table.Init()) {
        return -1.0;
    }
    for (const QString& clip : clips) {
        ITEM_INFO item = filetaskkit::MakeItem(clip, folder);
        table.AddItem(item);
    }
    QEventLoop loop;
    QObject::connect(&table, &FileCvtTableWidget::SigFileCvtFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kQueueBoundMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    table.Queue()->StartAll();
    loop.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // The loop also quits on the time-out, so only the row states tell a complete run from a
    // cut-off one.
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.GetRowItem(row).nState != FILE_TASK_FINISHED) {
            return -1.0;
        }
    }
    return seconds;
}

double SingleSeconds(const QStringList& clips, const QString& folder)
{
    QDir(folder).removeRecursively();
    FileConvertProcess runner;
    double total = 0.0;
    for (const QString& clip : clips) {
        ITEM_INFO item = filetaskkit::MakeItem(clip, folder);
        CopyRecordText(item.szDstPath, sizeof(item.szDstPath),
                       (folder + GetFileName(clip) + ".ts").toUtf8());
        QElapsedTimer timer;
        timer.start();
        float progress = 0.0f;
        bool ok = runner.StartConvert(item);
        // A clip that runs out of time leaves ok true, hence the separate progress check below.
        while (ok && progress < 1.0f && timer.elapsed() < kQueueBoundMs) {
            std::this_thread::sleep_for(kPoll);
            ok = runner.GetConvertProgress(&progress);
        }
        // Stopped before the clock is read, so its cost counts, and before the failure return.
        runner.StopConvert();
        total += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (!ok || progress < 1.0f) {
            return -1.0;
        }
    }
    return total;
}

}  // namespace convertbench
