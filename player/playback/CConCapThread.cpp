/*
 * Writes captured pictures to files on a worker thread, so that handing over a frame costs its
 * caller only a copy. AddNode queues a node that owns its pixels, run takes nodes out one by one,
 * and WriteNode reserves a file name and passes both to the writer. A failed write removes the
 * reserved file and reports the window's index by signal. Ending takes two steps: Stop raises a
 * flag and wakes the queue, then the owner joins the thread.
 */
#include "CConCapThread.h"

#include <QDebug>
#include <QFile>

#include "CaptureFileName.h"

namespace {

constexpr int kIdleWaitMs = 1000;

// The frames the worker can convert: planar 4:2:0 of exactly width x height x 3 / 2 bytes.
bool Qualifies(const DisplayFrameInfo& frame)
{
    // The product is taken in 64 bits, so large sizes cannot overflow an int; 1920 x 1080 must
    // come with exactly 3110400 bytes.
    return frame.pBuf != nullptr && frame.nBufSize > 0 && frame.nWidth > 0 && frame.nHeight > 0 &&
           frame.nType == KNTR4_T_I420 &&
           static_cast<int64_t>(frame.nBufSize) ==
               static_cast<int64_t>(frame.nWidth) * frame.nHeight * 3 / 2;
}

}  // namespace

CConCapThread::CConCapThread(QObject* parent, int64_t maxQueuedBytes, Writer writer)
    : QThread(parent),
      m_conCapList(maxQueuedBytes),
      m_writer(writer ? std::move(writer) : Writer(&CConCapThread::WriteWithLayer))
{
}

CConCapThread::~CConCapThread()
{
    // Joined before the members go, because run still uses the queue and the writer.
    Stop();
    wait();
}

bool CConCapThread::AddNode(const DisplayFrameInfo* pFrame, const QString& path, int nPicType,
                            int nWndIndex)
{
    if (pFrame == nullptr || pFrame->pBuf == nullptr || pFrame->nBufSize <= 0)
        return false;
    auto node = std::make_unique<ConCapNode>();
    node->frame = QByteArray(reinterpret_cast<const char*>(pFrame->pBuf), pFrame->nBufSize);
    node->stFrame = *pFrame;
    // The struct copy still points at the caller's buffer, which may be reused once AddNode
    // returns; from here on it points at the node's own copy.
    node->stFrame.pBuf = reinterpret_cast<uint8_t*>(node->frame.data());
    node->strPath = path;
    node->nPicType = nPicType;
    node->nWndIndex = nWndIndex;
    return m_conCapList.Push(std::move(node));
}

bool CConCapThread::DelNodeByWndIndex(int nWndIndex)
{
    return m_conCapList.DelNodeByWndIndex(nWndIndex);
}

bool CConCapThread::Stop()
{
    m_bStop = true;
    // Woken after the flag is set, so the worker finds it at its next loop test. Pictures still
    // queued then are not written.
    m_conCapList.Wake();
    return true;
}

void CConCapThread::run()
{
    while (!m_bStop) {
        std::unique_ptr<ConCapNode> node;
        if (m_conCapList.Pop(&node, kIdleWaitMs))
            WriteNode(*node);
    }
}

void CConCapThread::WriteNode(const ConCapNode& node)
{
    // Such a node is dropped silently: no file is reserved and no failure is signalled.
    if (!Qualifies(node.stFrame) || node.strPath.isEmpty() ||
        (node.nPicType != 0 && node.nPicType != 1))
        return;
    const QString path = CaptureFileName::Reserve(node.strPath);
    if (path.isEmpty() || !m_writer(node, path)) {
        qDebug() << (node.nPicType == 0 ? "CConCapThread Kntr4_ConvertToBmpFile fail"
                                        : "CConCapThread Kntr4_ConvertToJpegFile fail")
                 << node.strPath;
        if (!path.isEmpty())
            QFile::remove(path);
        emit Sig_ConCapPicFail(node.nWndIndex);
    }
}

bool CConCapThread::WriteWithLayer(const ConCapNode& node, const QString& path)
{
    // Held in a variable because the converter reads the name through a bare pointer.
    const QByteArray name = QFile::encodeName(path);
    const DisplayFrameInfo& frame = node.stFrame;
    const auto convert = node.nPicType == 0 ? &Kntr4_ConvertToBmpFile : &Kntr4_ConvertToJpegFile;
    return convert(frame.pBuf, frame.nBufSize, frame.nWidth, frame.nHeight, frame.nType,
                   name.constData()) != 0;
}
