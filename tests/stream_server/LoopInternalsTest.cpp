/*
 * Checks two structures of the server loop directly, without sockets or threads: the table that
 * hands out session keys and tells whether an id is still valid, and the heap that orders events
 * by deadline.
 */
#include <gtest/gtest.h>

#include <vector>

#include "net/SessionTable.h"
#include "net/TimerHeap.h"

namespace pelliton {
namespace {

TEST(SessionTable, KeysRunFrom1024AndTheLastFreedIsReusedFirst)
{
    SessionTable table;
    EXPECT_EQ(table.takeKey(), 1024);
    EXPECT_EQ(table.takeKey(), 1025);
    EXPECT_EQ(table.takeKey(), 1026);
    const RVH_SessionId id = RVH_MakeSessionId(1025, table.generation(1025));
    // The table's own address serves as a non-null session pointer; no session is needed to test
    // the keys.
    table.store(id, reinterpret_cast<RVH_Session*>(&table));
    EXPECT_TRUE(table.isValid(id));
    table.giveBack(id);
    EXPECT_FALSE(table.isValid(id));
    EXPECT_EQ(table.takeKey(), 1025);
    // The generation is part of an id, so ids made for the reused key can differ from those of its
    // earlier holder.
    EXPECT_EQ(table.generation(1025), 1);
    EXPECT_FALSE(table.isValid(0));
}

TEST(SessionTable, FullTableGivesKeyZero)
{
    SessionTable table;
    std::vector<uint16_t> keys;
    // Keys 1024 to 65535 are 64512, or 63 * 1024, so this takes every one; 0 then means that none
    // is left.
    for (int i = 0; i < 63 * 1024; ++i)
        keys.push_back(table.takeKey());
    EXPECT_EQ(keys.front(), 1024);
    EXPECT_EQ(keys.back(), 65535);
    EXPECT_EQ(table.takeKey(), 0);
}

TEST(TimerHeap, EarliestDeadlineFirstAndRemovalAnywhere)
{
    // Two entries share {3, 100}, to cover equal deadlines, and three share the second 3, so the
    // smaller field has to be compared too.
    const int deadlines[][2] = {{5, 0}, {3, 900}, {3, 100}, {9, 0}, {1, 0}, {3, 100}, {7, 5}};
    std::vector<RVH_IoEvent> events(7);
    TimerHeap heap;
    for (size_t i = 0; i < events.size(); ++i) {
        events[i].deadline = RVH_TimeVal{deadlines[i][0], deadlines[i][1]};
        heap.push(&events[i]);
    }
    heap.remove(&events[0]);
    EXPECT_EQ(events[0].heapIndex, -1);
    heap.remove(&events[0]);  // not in the heap: nothing happens
    const RVH_IoEvent* expected[] = {&events[4], &events[2], &events[5],
                                     &events[1], &events[6], &events[3]};
    for (const RVH_IoEvent* event : expected) {
        ASSERT_EQ(heap.top(), event);
        heap.remove(heap.top());
    }
    EXPECT_EQ(heap.size(), 0);
}

}  // namespace
}  // namespace pelliton
