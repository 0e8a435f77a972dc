/*
 * Holds one slot for each window; an index outside the range, negative ones included, makes at()
 * throw.
 */
#include "ReplayMemory.h"

#include <cstddef>
#include <utility>

ReplayMemory::ReplayMemory(int windows) : m_kept(static_cast<size_t>(windows)) {}

void ReplayMemory::Keep(int index, Settings settings)
{
    m_kept.at(static_cast<size_t>(index)) = settings;
}

ReplayMemory::Settings ReplayMemory::Take(int index)
{
    // Reads and resets in one step, so a second Take gives -1 for both values.
    return std::exchange(m_kept.at(static_cast<size_t>(index)), Settings());
}

void ReplayMemory::Forget(int index)
{
    m_kept.at(static_cast<size_t>(index)) = Settings();
}
