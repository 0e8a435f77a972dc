#include "FakeRavlink.h"

#include <thread>

FakeRavlink& FakeRavlink::Get()
{
    static FakeRavlink layer;
    return layer;
}

void FakeRavlink::Reset()
{
    *this = FakeRavlink();
}

void FakeRavlink::Deliver(int kind, const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> copy = bytes;
    std::thread client([&] {
        if (data != nullptr)
            data(createResult, kind, copy.data(), static_cast<int32_t>(copy.size()), dataUser);
    });
    client.join();
}

void FakeRavlink::DeliverMessage(int kind)
{
    std::thread client([&] {
        char text[] = "closed";
        if (message != nullptr)
            message(createResult, kind, text, 6, messageUser);
    });
    client.join();
}

extern "C" {

int32_t RVL_Create(const char* url, int32_t)
{
    FakeRavlink& l = FakeRavlink::Get();
    l.calls.push_back("RVL_Create");
    l.lastUrl = url != nullptr ? url : "";
    return l.createResult;
}

int32_t RVL_SetTimeout(int32_t, int32_t)
{
    return RVL_OK;
}

int32_t RVL_SetTransmitMode(int32_t, int32_t, int32_t)
{
    FakeRavlink::Get().calls.push_back("RVL_SetTransmitMode");
    return RVL_OK;
}

int32_t RVL_SetMsgCallBack(int32_t, RvlMsgCallback callback, void* user)
{
    FakeRavlink& l = FakeRavlink::Get();
    l.calls.push_back("RVL_SetMsgCallBack");
    l.message = callback;
    l.messageUser = user;
    return RVL_OK;
}

int32_t RVL_Open(int32_t, RvlDataCallback callback, void* user)
{
    FakeRavlink& l = FakeRavlink::Get();
    l.calls.push_back("RVL_Open");
    l.data = callback;
    l.dataUser = user;
    return l.openResult;
}

int32_t RVL_Close(int32_t)
{
    FakeRavlink& l = FakeRavlink::Get();
    l.calls.push_back("RVL_Close");
    l.data = nullptr;
    l.message = nullptr;
    return RVL_OK;
}

int32_t RVL_Destroy(int32_t)
{
    FakeRavlink::Get().calls.push_back("RVL_Destroy");
    return RVL_OK;
}

}  // extern "C"
