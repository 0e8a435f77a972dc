/*
 * Maps a publish state to an image and tooltip, and a left press to a request for another state.
 * The press only emits SigStateChange; the button changes when its owner calls SetState, so until
 * then a second press repeats the same request.
 */
#include "QPlayButton.h"

#include <QMouseEvent>
#include <QPixmap>

#include "PublisherText.h"

QPlayButton::QPlayButton(int taskId, QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags), m_nTaskId(taskId)
{
    setAlignment(Qt::AlignCenter);
}

void QPlayButton::SetState(int state)
{
    switch (state) {
        case mediaprobe::PUBLISH_SUCCESS:
            setPixmap(QPixmap(":/Sendaro/Resources/Sendaro/pause.png"));
            setToolTip(PublisherText("IDS_RVH_PLAYPAUSE", "Pause"));
            break;
        case mediaprobe::PUBLISH_FAIL:
            setPixmap(QPixmap(":/Sendaro/Resources/Sendaro/restart.png"));
            setToolTip(PublisherText("IDS_RVH_RESTART", "Restart"));
            break;
        case mediaprobe::PUBLISH_STARTING:
            // An empty pixmap and tooltip remove what the previous state left behind.
            setPixmap(QPixmap());
            setToolTip(QString());
            break;
        case mediaprobe::PUBLISH_PAUSE:
            setPixmap(QPixmap(":/Sendaro/Resources/Sendaro/play.png"));
            setToolTip(PublisherText("IDS_RVH_PLAYPLAY", "Play"));
            break;
        default:
            // Returns before the assignment below, so image and state stay matched.
            return;
    }
    m_eState = static_cast<EPublishState>(state);
}

void QPlayButton::mousePressEvent(QMouseEvent* event)
{
    // Not consumed: the table behind also sees the press (selection, remembered row, click).
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // PUBLISH_STARTING has no branch, so a press during start-up asks for nothing.
    if (m_eState == mediaprobe::PUBLISH_PAUSE)
        emit SigStateChange(m_nTaskId, mediaprobe::PUBLISH_SUCCESS);
    else if (m_eState == mediaprobe::PUBLISH_SUCCESS)
        emit SigStateChange(m_nTaskId, mediaprobe::PUBLISH_PAUSE);
    else if (m_eState == mediaprobe::PUBLISH_FAIL)
        emit SigStateChange(m_nTaskId, mediaprobe::PUBLISH_STARTING);
}
