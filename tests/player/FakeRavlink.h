// A stand-in for the stream-client layer: records the session calls and lets a test deliver data
// kinds and messages to the registered callbacks, as the client's thread would.
#pragma once

#include <string>
#include <vector>

#include "Ravlink.h"

class FakeRavlink {
public:
    static FakeRavlink& Get();
    void Reset();

    // Calls the data (message) callback of the open session on a thread of its own and waits.
    void Deliver(int kind, const std::vector<unsigned char>& data);
    void DeliverMessage(int kind);

    int createResult = 3;  // the session id RVL_Create gives, -1 to fail
    int openResult = 0;
    std::vector<std::string> calls;
    std::string lastUrl;

    RvlDataCallback data = nullptr;
    void* dataUser = nullptr;
    RvlMsgCallback message = nullptr;
    void* messageUser = nullptr;
};
