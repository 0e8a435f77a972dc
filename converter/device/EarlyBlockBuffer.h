// What a device sends while its conversion is still opening, kept to be fed in first: the header
// blocks that come before the first key picture, then whole groups, each beginning at the block
// with the stream map that the device writes before every key picture. Past the bound the oldest
// whole groups go, so what is kept still begins at the map and a key picture however long the
// start takes, and never holds more than the bound. Owned by a DeviceStreamSession, which guards
// it with its own mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class EarlyBlockBuffer {
public:
    struct Block {
        std::vector<uint8_t> bytes;
        bool startsGroup = false;  // carries the stream map and a key picture
    };

    explicit EarlyBlockBuffer(std::size_t bound) : m_nBound(bound) {}

    // Takes effect with the next block.
    void SetBound(std::size_t bound) { m_nBound = bound; }
    // Keeps one program stream block, making room by whole groups, oldest first. A group that
    // alone outgrows the bound goes whole, and the blocks after it wait for the next key picture.
    void Keep(const uint8_t* data, std::size_t length);
    // The kept blocks, oldest first.
    const std::deque<Block>& Blocks() const { return m_blocks; }
    std::size_t Bytes() const { return m_nBytes; }
    void Clear();

private:
    // Drops the blocks from the first group's beginning up to the next group's.
    void DropOldestGroup();
    void DropFrom(std::size_t block);

    std::size_t m_nBound;
    std::deque<Block> m_blocks;
    std::size_t m_nBytes = 0;
    std::size_t m_nHeaderBlocks = 0;  // the first blocks, before any key picture
    std::size_t m_nGroups = 0;
    bool m_bSkipping = false;  // the group under way was dropped: wait for the next key picture
};
