// Windows build each control only while its member is still null, so a failed step can be
// retried or released; an allocation that fails leaves the member null.
#pragma once

#include <new>
#include <utility>

template <typename T, typename... Args>
bool CreateIfMissing(T*& member, Args&&... args)
{
    if (member == nullptr)
        member = new (std::nothrow) T(std::forward<Args>(args)...);
    return member != nullptr;
}

// Deletes each member that exists and sets it to null.
template <typename... T>
void DeleteAndNull(T*&... members)
{
    ((delete members, members = nullptr), ...);
}
