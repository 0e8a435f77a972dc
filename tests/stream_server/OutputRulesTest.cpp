// The rule of each connection's output and the listener's account, without sockets: what a
// stalled connection gives up and keeps, the connection's own bound, the account's bound checked
// and charged in one step, what a connection may owe of the entries that always go, and one
// warning line an interval however many players lose pictures or owe too much.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/ConnectionOutput.h"
#include "net/OutputBudget.h"
#include "net/OutputCharge.h"
#include "net/PictureGate.h"
#include "util/RVH_Log.h"

namespace pelliton {
namespace {

constexpr PictureGate::Unit kKey{PictureGate::PICTURE, true, false};
constexpr PictureGate::Unit kPicture{PictureGate::PICTURE, false, false};
constexpr PictureGate::Unit kPart{PictureGate::PICTURE, false, true};
constexpr PictureGate::Unit kControl{};
constexpr int64_t kBytes = 1000;

// One connection's output on a listener's account and control account (its own when none is
// given); payloads number the entries offered.
class Output {
public:
    explicit Output(std::shared_ptr<OutputBudget> account = std::make_shared<OutputBudget>(),
                    OutputBudget* control = nullptr)
        : m_account(std::move(account))
    {
        m_output.Attach(m_account, control != nullptr ? control : &m_control, "player");
    }

    // Offers entry number Count() of `bytes` at `now`; whether the connection took it.
    bool Offer(const PictureGate::Unit& unit, int64_t now, int64_t bytes = kBytes)
    {
        m_charges.emplace_back();
        const int number = m_offered++;
        return m_output.Offer(number, bytes, bytes, unit, m_charges.back(), now,
                              [this](int& dropped) { m_dropped.push_back(dropped); });
    }

    // Queues entry number Count() of `bytes` that always goes, as a reply; whether it was.
    bool Push(int64_t now, int64_t bytes = kBytes)
    {
        m_charges.emplace_back();
        return m_output.Push(m_offered++, bytes, bytes, OutputRole::REPLY, m_charges.back(), now);
    }

    std::vector<int> Queued() const
    {
        std::vector<int> numbers;
        for (int i = 0; i < m_output.Count(); ++i)
            numbers.push_back(m_output.At(i));
        return numbers;
    }

    ConnectionOutput<int>& Connection() { return m_output; }
    const std::vector<int>& Dropped() const { return m_dropped; }

private:
    std::shared_ptr<OutputBudget> m_account;
    OutputBudget m_control;
    ConnectionOutput<int> m_output;
    std::deque<OutputCharge> m_charges;  // the charge of each entry, as its bytes would hold it
    std::vector<int> m_dropped;
    int m_offered = 0;
};

TEST(ConnectionOutputRules, AStalledConnectionGivesUpItsPicturesAndWaitsForAKeyPicture)
{
    Output output;
    ASSERT_TRUE(output.Offer(kKey, 0));
    ASSERT_TRUE(output.Offer(kPicture, 40));
    ASSERT_TRUE(output.Offer(kPicture, 80));
    // Nothing was taken for longer than the stall bound; the picture that finds it so is no key
    // picture, and neither is the one after: a player that lost pictures cannot decode them.
    const int64_t late = OutputRule{}.pictureWaitMillis + 100;
    EXPECT_FALSE(output.Offer(kPicture, late));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), output.Dropped());
    EXPECT_FALSE(output.Offer(kPicture, late + 40));
    EXPECT_FALSE(output.Offer(kPart, late + 45));
    EXPECT_TRUE(output.Offer(kKey, late + 80));
    EXPECT_TRUE(output.Offer(kPart, late + 85));
    EXPECT_EQ((std::vector<int>{6, 7}), output.Queued());
}

TEST(ConnectionOutputRules, AShedKeepsTheEntryOnTheWireAndTheRestOfItsPictureWhole)
{
    Output output;
    ASSERT_TRUE(output.Offer(kKey, 0));
    ASSERT_TRUE(output.Offer(kControl, 10, 60));
    ASSERT_TRUE(output.Offer(kPart, 20));
    ASSERT_TRUE(output.Offer(kPicture, 40));
    output.Connection().Advance(kBytes / 2, 50, [](int&) {});
    // Half of the key picture's first part is on the wire: it and the part after it go whole.
    const int64_t late = OutputRule{}.pictureWaitMillis + 100;
    EXPECT_FALSE(output.Offer(kPicture, late));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), output.Queued());
    EXPECT_EQ(kBytes / 2, output.Connection().HeadOffset());
    EXPECT_EQ((std::vector<int>{3}), output.Dropped());
}

// Each row bounds a connection one way: six pictures of 1000 bytes, the first three 40 ms apart,
// the others a second and a half later; a key picture first and fifth.
struct BoundRow {
    const char* name;
    int64_t queueBytes;            // the connection's own bound
    int64_t accountBound;          // the listener's
    int64_t heldByOthers;          // what other connections hold on the account
    std::vector<int> readsBefore;  // the pictures before which the peer takes all that waits
    std::vector<int> taken;        // the pictures the connection takes
};

class ConnectionOutputBounds : public ::testing::TestWithParam<BoundRow> {};

TEST_P(ConnectionOutputBounds, APlayerKeepsWhatItsBoundsLetItAndLosesWholePicturesAfter)
{
    const BoundRow& row = GetParam();
    auto account = std::make_shared<OutputBudget>(row.accountBound);
    account->SetRule(OutputRule{row.queueBytes, 60000});
    account->Charge(row.heldByOthers);
    Output output(account);
    std::vector<int> taken;
    for (int number = 0; number < 6; ++number) {
        const int64_t now = number < 3 ? number * 40 : 1500 + number * 40;
        if (std::find(row.readsBefore.begin(), row.readsBefore.end(), number) !=
            row.readsBefore.end())
            output.Connection().Advance(output.Connection().Queued(), now, [](int&) {});
        if (output.Offer(number == 0 || number == 4 ? kKey : kPicture, now))
            taken.push_back(number);
    }
    EXPECT_EQ(row.taken, taken);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConnectionOutputBounds,
    ::testing::Values(
        // Its own bound holds whatever room the listener has, and after a lost picture it waits
        // for a key picture.
        BoundRow{"OwnBound", 2500, 0, 0, {3}, {0, 1, 4, 5}},
        // A connection that keeps up takes every picture past a full account...
        BoundRow{"KeepingUpPastAFullAccount", 0, 2000, 2000, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        // ...one with a picture unsent for a second only what the account has room for.
        BoundRow{"LaggingWithinTheAccount", 0, 6500, 2000, {}, {0, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// What an OutputCharge and its account show after each step, from a listener of 1000 bytes of
// which others hold 700.
struct ChargeRow {
    const char* name;
    int64_t first;   // charged with TakeWithin, or Take when negative (its size)
    int64_t second;  // the same charge again, 0: not
    bool charged;    // the charge holds bytes at the end
    int64_t held;    // the account's at the end
};

class OutputCharges : public ::testing::TestWithParam<ChargeRow> {};

TEST_P(OutputCharges, ABoundIsCheckedAndChargedInOneStepAndBytesCountOnce)
{
    const ChargeRow& row = GetParam();
    auto account = std::make_shared<OutputBudget>(1000);
    account->Charge(700);
    {
        OutputCharge charge;
        for (const int64_t cost : {row.first, row.second}) {
            if (cost < 0)
                charge.Take(account, -cost);
            else if (cost > 0) {
                const bool room = account->Held() + (charge.Charged() ? 0 : cost) <= 1000;
                EXPECT_EQ(room, charge.TakeWithin(account, cost));
            }
        }
        EXPECT_EQ(row.charged, charge.Charged());
        EXPECT_EQ(row.held, account->Held());
    }
    EXPECT_EQ(700, account->Held()) << "the charge went with its bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OutputCharges,
    ::testing::Values(ChargeRow{"WithinTheBound", 300, 0, true, 1000},
                      ChargeRow{"PastTheBound", 301, 0, false, 700},
                      ChargeRow{"RefusedThenSmallerFits", 400, 200, true, 900},
                      ChargeRow{"ChargedOnceForManyConnections", 200, 200, true, 900},
                      ChargeRow{"ChargedPastTheBoundHasNoRoom", -500, 500, true, 1200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputCharges, ChargesWithinTheBoundOnManyThreadsNeverPassIt)
{
    auto account = std::make_shared<OutputBudget>(350);
    std::deque<OutputCharge> charges(64);
    std::atomic<int> charged{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            for (int j = i; j < 64; j += 4)
                charged += charges[static_cast<std::size_t>(j)].TakeWithin(account, 100) ? 1 : 0;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(3, charged.load());
    EXPECT_EQ(300, account->Highest());
}

// Each row sends one connection entries that always go (replies, or reports that others
// offer) of the row's sizes, 100 ms apart, on a listener whose other connections owe
// `owedByOthers` on its control account.
struct ControlRow {
    const char* name;
    int64_t controlBytes;          // the connection's own bound
    int64_t accountBound;          // the listener's control account's
    int64_t owedByOthers;          // what the others owe on it
    bool offered;                  // reports offered by others, else its own replies
    std::vector<int64_t> sizes;    // of the entries, in order
    std::vector<int> readsBefore;  // the entries before which the peer takes all that waits
    std::vector<int> queued;       // the entries the connection is sent
    bool overdue;                  // it is to be closed
};

class ControlEntries : public ::testing::TestWithParam<ControlRow> {};

TEST_P(ControlEntries, AConnectionOwingPastItsBoundsIsRefusedAndNothingIsDroppedSilently)
{
    const ControlRow& row = GetParam();
    auto account = std::make_shared<OutputBudget>();
    account->SetRule(OutputRule{0, 60000, row.controlBytes});
    OutputBudget control(row.accountBound);
    control.Charge(row.owedByOthers);
    std::vector<int> queued;
    {
        Output output(account, &control);
        std::vector<int> sent;
        const auto taken = [&sent](int& entry) { sent.push_back(entry); };
        for (int number = 0; number < static_cast<int>(row.sizes.size()); ++number) {
            const int64_t now = number * 100;
            if (std::find(row.readsBefore.begin(), row.readsBefore.end(), number) !=
                row.readsBefore.end())
                output.Connection().Advance(output.Connection().Queued(), now, taken);
            const int64_t size = row.sizes[static_cast<std::size_t>(number)];
            const bool took =
                row.offered ? output.Offer(kControl, now, size) : output.Push(now, size);
            if (took)
                queued.push_back(number);
        }
        EXPECT_EQ(row.queued, queued);
        EXPECT_EQ(row.overdue, output.Connection().Overdue());
        // What it was sent or still owes is all it was given: a refused entry is not queued and
        // costs nothing, and nothing queued was dropped.
        std::vector<int> given = sent;
        for (const int entry : output.Queued())
            given.push_back(entry);
        EXPECT_EQ(queued, given);
        EXPECT_TRUE(output.Dropped().empty());
        EXPECT_EQ(row.owedByOthers + output.Connection().Owed(), control.Held());
        EXPECT_EQ(output.Connection().Owed(), output.Connection().Queued());
        output.Connection().Clear([](int&) {});
    }
    EXPECT_EQ(row.owedByOthers, control.Held()) << "what it owed left the account with it";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ControlEntries,
    ::testing::Values(
        // A peer that asks and reads none of the answers is closed past its own bound...
        ControlRow{"RepliesPastItsOwnBound",
                   2500,
                   0,
                   0,
                   false,
                   {1000, 1000, 1000, 1000},
                   {},
                   {0, 1},
                   true},
        // ...as one that others send reports to and that reads none of them.
        ControlRow{
            "ReportsPastItsOwnBound", 2500, 0, 0, true, {1000, 1000, 1000, 1000}, {}, {0, 1}, true},
        // A peer that reads is never refused, however many entries it is sent.
        ControlRow{"ReadingPeerWithinItsBound",
                   2500,
                   0,
                   0,
                   false,
                   {1000, 1000, 1000, 1000, 1000, 1000},
                   {2, 4},
                   {0, 1, 2, 3, 4, 5},
                   false},
        // One that owes nothing takes an entry above its bound: a large reply goes whole.
        ControlRow{"OneLargeEntryOwingNothing", 2500, 0, 0, false, {9000}, {}, {0}, false},
        // A full listener refuses a connection that owes and has taken nothing for a second...
        ControlRow{"FullListenerAQuietDebtor",
                   0,
                   3000,
                   3000,
                   false,
                   {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
                   {},
                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                   true},
        // ...and still sends a peer that reads what it asks for, whatever the others owe.
        ControlRow{"FullListenerAReader",
                   0,
                   3000,
                   3000,
                   true,
                   {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
                   {1, 3, 5, 7, 9, 11},
                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                   false},
        // No bounds: everything goes.
        ControlRow{"Unbounded",
                   0,
                   0,
                   0,
                   false,
                   {1000, 1000, 1000, 1000, 1000},
                   {},
                   {0, 1, 2, 3, 4},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionOutputRules, HundredsOfPeersOwingPastTheirBoundLogOneLineAnInterval)
{
    std::atomic<int> lines{0};
    static std::atomic<int>* counted = nullptr;
    counted = &lines;
    const RVH_LogSink previous = RVH_SetLogSink([](int level, const char* text) {
        if (level == RVH_LOG_WARNING && std::string(text).find("owes") != std::string::npos)
            ++*counted;
    });
    auto account = std::make_shared<OutputBudget>();
    account->SetRule(OutputRule{0, 60000, 1500});
    std::deque<Output> peers;
    for (int i = 0; i < 300; ++i) {
        peers.emplace_back(account);
        for (int j = 0; j < 4; ++j)
            peers.back().Push(i < 150 ? 0 : OutputBudget::kLossReportMillis);
    }
    RVH_SetLogSink(previous);
    int overdue = 0;
    for (Output& peer : peers)
        overdue += peer.Connection().Overdue() ? 1 : 0;
    EXPECT_EQ(300, overdue);
    EXPECT_EQ(2, lines.load());
}

std::atomic<int> g_lossLines{0};

TEST(ConnectionOutputRules, HundredsOfStalledPlayersLogOneLineAnInterval)
{
    const RVH_LogSink previous = RVH_SetLogSink([](int level, const char* text) {
        if (level == RVH_LOG_WARNING &&
            std::string(text).find("queued pictures") != std::string::npos)
            ++g_lossLines;
    });
    auto account = std::make_shared<OutputBudget>();
    std::deque<Output> players;
    for (int i = 0; i < 300; ++i) {
        players.emplace_back(account);
        players.back().Offer(kKey, 0);
    }
    // Each stalls at 2.1 s and again at 4.2 s: 600 losses, two intervals apart.
    int lost = 0;
    for (const int64_t now : {2100, 4200}) {
        for (Output& player : players) {
            lost += player.Offer(kPicture, now) ? 0 : 1;
            player.Offer(kKey, now + 1);
        }
    }
    RVH_SetLogSink(previous);
    EXPECT_EQ(600, lost);
    EXPECT_EQ(2, g_lossLines.load());
}

}  // namespace
}  // namespace pelliton
