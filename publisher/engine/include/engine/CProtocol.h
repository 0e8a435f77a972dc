// The publishing engine's base: one publisher per task turns the task's media header and data into
// a publish point of the process's stream server, through a stream transform that repackages the
// media as RTP packets. Failures after set-up travel as signals; the engine shows and logs nothing.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/PacingClock.h"
#include "engine/PublishRecords.h"
#include "engine/TaskControl.h"

class CProtocol : public QObject {
    Q_OBJECT

public:
    CProtocol();
    ~CProtocol() override;

    // Takes the task's parameters, starts the server and prepares the publish name; task thread.
    virtual bool SetTaskParam(TaskParam param) = 0;
    // Stops and releases the transform and the publish session, whichever exist; any thread.
    virtual bool StopPublish() = 0;
    // Packets are dropped again until the next key frame.
    virtual void ResetKeyFrame();
    // A header input creates the transform; every input feeds it. 0, a harmless kPublishNoHeader,
    // kPublishDisabled, or the transform's failure code (the publisher is then disabled).
    virtual int InputData(PublishInput input, int skipTransform) = 0;
    // SDP text (data type 0) becomes a header input in `out` with `headerMade` set, and its check
    // result is returned; a source's own media header (kInputHeader) is checked the same way. Any
    // other input passes through with the last check result.
    virtual int PrepareHeader(PublishInput input, int publishType, PublishInput* out,
                              bool* headerMade) = 0;
    // Creates and starts the one server of the process on the configured ports; any thread.
    virtual bool StartServer();

    // Stops and destroys the server when the program closes; the last result.
    static int StopServer();

    // The task's control, before any input: its pause holds paced delivery before the next
    // picture (what the transform has queued waits there, so the stream goes on unbroken) and
    // its end cuts every pacing wait short.
    void AttachControl(std::shared_ptr<TaskControl> control);
    // Wakes a pacing sleep at once; no packet waits or reaches the publish point after it.
    void CancelPacing();

signals:
    void SigDetRet(int code);

protected:
    // Sleeps `wait` unless pacing is cancelled; false when it was.
    bool PaceSleep(PacingClock::Clock::duration wait);
    bool PacingCancelled();
    bool DeliveryHeld();
    // Returns once delivery is released or pacing cancelled.
    void WaitWhileHeld();

    // When the pictures of a local file are due.
    PacingClock pacing;
    std::atomic<bool> keyFrameSeen{false};

private:
    std::shared_ptr<TaskControl> m_control = std::make_shared<TaskControl>();
};
