#include "EarlyBlockBuffer.h"

#include "media/ps/ProgramStreamMap.h"

namespace {

// A block that carries the stream map begins a group: the device writes the map, with the
// system header, in front of every key picture.
bool BeginsGroup(const uint8_t* data, std::size_t length)
{
    media::ProgramStreamMap map;
    return media::FindProgramStreamMap(data, length, map);
}

}  // namespace

void EarlyBlockBuffer::Keep(const uint8_t* data, std::size_t length)
{
    const bool startsGroup = BeginsGroup(data, length);
    if (startsGroup) {
        m_bSkipping = false;
    } else if (m_bSkipping) {
        return;  // the rest of a group whose beginning has gone decodes to nothing
    }
    // A block of the group under way needs that group's beginning; a key picture needs none.
    const std::size_t groupsToKeep = startsGroup ? 0 : 1;
    while (m_nBytes + length > m_nBound && m_nGroups > groupsToKeep) {
        DropOldestGroup();
    }
    if (m_nBytes + length > m_nBound && !startsGroup && m_nGroups > 0) {
        // The group under way alone outgrows the bound: it goes whole.
        DropFrom(m_nHeaderBlocks);
        m_bSkipping = true;
        return;
    }
    if (m_nBytes + length > m_nBound) {
        // The header blocks leave no room for this block: a key picture goes before them, and a
        // header block past them is not kept.
        if (!startsGroup) {
            return;
        }
        DropFrom(0);
        m_nHeaderBlocks = 0;
        if (length > m_nBound) {
            m_bSkipping = true;
            return;
        }
    }
    if (startsGroup) {
        ++m_nGroups;
    } else if (m_nGroups == 0) {
        ++m_nHeaderBlocks;
    }
    m_blocks.push_back(Block{std::vector<uint8_t>(data, data + length), startsGroup});
    m_nBytes += length;
}

void EarlyBlockBuffer::DropOldestGroup()
{
    auto first = m_blocks.begin() + static_cast<std::ptrdiff_t>(m_nHeaderBlocks);
    std::size_t dropped = first->bytes.size();
    auto end = first + 1;
    while (end != m_blocks.end() && !end->startsGroup) {
        dropped += end->bytes.size();
        ++end;
    }
    m_blocks.erase(first, end);
    m_nBytes -= dropped;
    --m_nGroups;
}

void EarlyBlockBuffer::DropFrom(std::size_t block)
{
    for (std::size_t at = block; at < m_blocks.size(); ++at) {
        m_nBytes -= m_blocks[at].bytes.size();
    }
    m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(block), m_blocks.end());
    m_nGroups = 0;
}

void EarlyBlockBuffer::Clear()
{
    m_blocks.clear();
    m_nBytes = 0;
    m_nHeaderBlocks = 0;
    m_nGroups = 0;
    m_bSkipping = false;
}
