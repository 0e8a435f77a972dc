// The play/pause toggle in a task row: shows the task's publish state as an image and asks, on a
// left press, for the other state (a paused task to publish, a publishing one to pause, a failed
// one to start again). A starting task has no image and takes no press. Its own state changes only
// when the row's state does. GUI thread.
#pragma once

#include <QLabel>

#include "probe/PublishTypes.h"

using mediaprobe::EPublishState;

class QPlayButton : public QLabel {
    Q_OBJECT

public:
    QPlayButton(int taskId, QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    bool Init() { return true; }
    // Image, tooltip and state of a publish state; another value changes nothing.
    void SetState(int state);
    int GetTaskId() const { return m_nTaskId; }
    EPublishState GetState() const { return m_eState; }

signals:
    void SigStateChange(int taskId, EPublishState requested);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_nTaskId;
    EPublishState m_eState = mediaprobe::PUBLISH_STARTING;
};
