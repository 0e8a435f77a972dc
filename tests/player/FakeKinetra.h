// A call-recording stand-in for the playback layer: every Kntr4_ call the play window makes is
// logged with its arguments and answers with a result the test chose (1 unless told otherwise).
// The callbacks the window registers are kept so a test can fire them from its own threads.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Kinetra.h"

struct FakeCall {
    std::string name;
    std::vector<long long> args;
};

class FakeKinetra {
public:
    static FakeKinetra& Get();

    void Reset();
    // What `name` returns from now on (the functions that return success or failure).
    void SetResult(const std::string& name, int result);
    int Record(const std::string& name, std::vector<long long> args);

    std::vector<FakeCall> Calls() const;
    std::vector<std::string> Names() const;
    int Count(const std::string& name) const;
    // The arguments of the last call of `name`; empty when there was none.
    std::vector<long long> LastArgs(const std::string& name) const;
    void ClearCalls();

    // What the position queries answer.
    unsigned totalFrames = 100;
    unsigned currentFrame = 0;
    // What Kntr4_GetPictureSize answers; the snapshot calls encode a picture of this size.
    int pictureWidth = 640;
    int pictureHeight = 480;
    int decodeEngine = 0;  // what Kntr4_GetDecodeEngine answers: 1 for the hardware engine
    // The last fisheye step and view-mode record handed over.
    float lastStep[4] = {};
    std::vector<unsigned char> lastViewConfig;
    // The surfaces of the display regions (region 1: the zoom overview).
    void* regionSurface[2] = {};
    // The bytes handed to Kntr4_OpenStream and Kntr4_SetSecretKey.
    std::vector<unsigned char> lastHeader;
    std::vector<char> lastKey;

    KNTR4_DISPLAY_CB display = nullptr;
    void* displayUser = nullptr;
    KNTR4_DEC_CB decode = nullptr;
    void* decodeUser = nullptr;
    KNTR4_PORT_CB fileEnd = nullptr;
    void* fileEndUser = nullptr;
    KNTR4_PORT_CB fileRef = nullptr;
    void* fileRefUser = nullptr;
    KNTR4_DRAW_CB draw = nullptr;  // region 0
    void* drawUser = nullptr;
    KNTR4_RUNTIME_CB runtime = nullptr;
    void* runtimeUser = nullptr;
    KNTR4_WATERMARK_CB watermark = nullptr;
    void* watermarkUser = nullptr;

    // A step back waits in the layer while the gate is shut: a test holds a step under way.
    void ShutStepGate();
    void OpenStepGate();
    // Steps back waiting at the shut gate.
    int StepsAtGate();
    // Called by Kntr4_OneByOneBack.
    void PassStepGate();

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gateOpened;
    bool m_gateShut = false;
    int m_atGate = 0;
    mutable std::recursive_mutex m_mutex;
    std::vector<FakeCall> m_calls;
    std::map<std::string, int> m_results;
    int m_nextPort = 0;

public:
    // Port numbers handed out in turn, as a fresh port each time.
    int TakePortNumber();
};
