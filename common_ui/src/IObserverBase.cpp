#include "IObserverBase.h"

#include "SkinManager.h"

IObserverBase::IObserverBase() = default;

// A window that forgot to unregister must not stay in the manager's list as a dangling pointer.
IObserverBase::~IObserverBase()
{
    if (SkinManager* manager = SkinManager::PeekInstance())
        manager->DelObserver(this);
}
