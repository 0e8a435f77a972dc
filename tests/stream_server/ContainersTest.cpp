/*
 * Pins down growth, order and ownership in a pointer list, a ring queue and a blocking queue. They
 * hold the caller's pointers, so the tests compare addresses and mostly store locals; only the
 * deleting calls need items made with new. A null result stands for no item in all three.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "util/RVH_ArrayList.h"
#include "util/RVH_BlockingQueue.h"
#include "util/RVH_CircleQueue.h"

namespace pelliton {
namespace {

TEST(RVH_ArrayList, GrowsByHalfPlusOne)
{
    RVH_ArrayList<int> list;
    std::vector<int> values(12);
    // From 2 on, a full list of capacity c grows to c + c/2 + 1: 2, 4, 7, 11, 17.
    const int expected[] = {2, 2, 4, 4, 7, 7, 7, 11, 11, 11, 11, 17};
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(list.append(&values[i]), 0);
        EXPECT_EQ(list.capacity(), expected[i]) << "after " << i + 1 << " items";
    }
    EXPECT_EQ(list.count(), 12);
    // Index -1 means the last item; -2 is out of range, as the next test shows.
    EXPECT_EQ(list.getItem(-1), &values[11]);
}

TEST(RVH_ArrayList, IndexesAndRemoval)
{
    RVH_ArrayList<int> list;
    EXPECT_EQ(list.getItem(-1), nullptr);
    EXPECT_EQ(list.takeItem(0), nullptr);
    EXPECT_EQ(list.append(nullptr), -1);
    int a = 1, b = 2, c = 3;
    list.append(&a);
    list.append(&b);
    list.append(&c);
    EXPECT_EQ(list.getItem(3), nullptr);
    EXPECT_EQ(list.getItem(-2), nullptr);
    // Taking an item hands it back without freeing it and closes the gap, so b moves to index 0.
    EXPECT_EQ(list.takeItem(0), &a);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.getItem(0), &b);
    EXPECT_EQ(list.getItem(1), &c);
    EXPECT_EQ(list.takeItem(-1), &c);
    EXPECT_EQ(list.count(), 1);
}

TEST(RVH_ArrayList, DeleteItemFreesIt)
{
    RVH_ArrayList<std::string> list;
    // Must come from new, because deleteItem and deleteAll free what they remove.
    list.append(new std::string("x"));
    list.append(new std::string("y"));
    list.deleteItem(0);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(*list.getItem(0), "y");
    list.deleteAll();
    EXPECT_EQ(list.count(), 0);
}

TEST(RVH_CircleQueue, KeepsOrderWhenGrowingAcrossTheWrap)
{
    RVH_CircleQueue<int> queue;
    std::vector<int> values(40);
    for (int i = 0; i < 40; ++i)
        values[i] = i;
    int next = 0;
    // Fill 6, drain 5: the head sits near the end so the content wraps before growth.
    for (int i = 0; i < 6; ++i)
        queue.push(&values[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(*queue.pop(), next++);
    for (int i = 6; i < 30; ++i)
        queue.push(&values[i]);
    EXPECT_EQ(queue.capacity(), 31);  // 8 -> 13 -> 20 -> 31
    // 30 pushed less 5 popped leaves 25, more than the 20 of the step before.
    EXPECT_EQ(queue.length(), 25);
    EXPECT_EQ(*queue.top(), next);
    while (queue.length() > 0)
        EXPECT_EQ(*queue.pop(), next++);
    EXPECT_EQ(next, 30);
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_EQ(queue.top(), nullptr);
}

TEST(RVH_BlockingQueue, PopWaitsForPush)
{
    RVH_BlockingQueue<int> queue;
    int value = 7;
    // The async policy forces a separate thread, since pop blocks until something is pushed.
    auto popped = std::async(std::launch::async, [&] { return queue.pop(); });
    EXPECT_EQ(popped.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    queue.push(&value);
    EXPECT_EQ(popped.get(), &value);
}

TEST(RVH_BlockingQueue, WakeWithNothingQueuedGivesNone)
{
    RVH_BlockingQueue<int> queue;
    int a = 1, b = 2;
    queue.push(&a);
    queue.push(&b);
    EXPECT_EQ(queue.length(), 2);
    // Both items are queued already, so these pops take them without using up the signal.
    EXPECT_EQ(queue.pop(), &a);
    EXPECT_EQ(queue.pop(), &b);
    // The signal of the last push is still set: the next pop wakes at once with nothing.
    EXPECT_EQ(queue.pop(), nullptr);
}

}  // namespace
}  // namespace pelliton
