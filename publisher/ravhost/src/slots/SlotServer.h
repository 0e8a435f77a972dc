// The HLS or the RTSP side of the server: the framework's TCP server with that protocol's
// handlers, over a table of publish slots that holds the framework's HLS or RTSP publish
// sessions. RTSP publish points answer at "vod/<name>" and "live/<name>", the two forms of URL the
// publisher hands out; HLS points at "<name>.m3u8". An RTSP point that stops ends its players at
// once (an RTCP BYE; they end their sessions, or their connections close after a farewell) and
// answers 404 until it starts again; an HLS point that stops ends its playlist. The server's stop
// waits on no player: it ends every farewell under way, and its points' players get their BYE
// with none. Export calls on one slot are serialised by its slot lock; the handlers read a
// session under its session lock.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Pelliton.h"
#include "net/RVH_TcpServer.h"
#include "publish/PublishSlotTable.h"
#include "slots/DueTimer.h"

namespace ravhost {

class SlotServer {
public:
    enum Kind { HLS, RTSP };

    // How long the RTSP players of a point stopped while the server runs have to end their
    // sessions after its BYE: GStreamer plays out its jitter buffer (two seconds by default)
    // before it sends TEARDOWN.
    static constexpr std::chrono::milliseconds kFarewell{5000};

    // An empty address listens on every interface.
    SlotServer(Kind kind, int port, const std::string& bindAddress,
               std::chrono::milliseconds farewell = kFarewell);
    ~SlotServer();

    Kind kind() const { return m_kind; }
    int Start(int maxConnections);
    // Returns without waiting for any player.
    void Stop();
    // For the farewells that begin from now on.
    void SetFarewell(std::chrono::milliseconds farewell) { m_farewell = farewell; }

    // The slot index, or a PelError.
    int32_t Create(const std::string& name, const void* header, int32_t headerLength);
    PelError SetParam(int32_t slot, const void* body, int32_t size);
    PelError StartPublish(int32_t slot);
    PelError StopPublish(int32_t slot);
    PelError Input(int32_t slot, const uint8_t* data, int32_t length);
    // RTSP: the point goes at once. HLS: it ends and stays served, under its name, for the time
    // it promised its players (twice its playlist's length), then goes on the server's timer; a
    // new point of its name, or one that finds no free slot, takes its place earlier.
    PelError Destroy(int32_t slot);
    // What the listener's connections hold queued together.
    pelliton::OutputBudget& Outputs() { return m_server.outputs(); }
    // PLAY requests that the RTSP point of that stream name has answered (0 for HLS).
    int PlayRequests(const std::string& name);
    // HLS, for tests: the clock of the ended points' time, and the timer's look at it once moved.
    void SetClock(DueTimer::Clock clock);
    void ClockMoved();

private:
    template <typename Call>
    PelError InSlot(int32_t slot, Call call);
    // Create in the first free slot, or PEL_ERR_NO_FREE_SLOT.
    int32_t CreateIn(const std::vector<std::string>& names, const std::string& name,
                     const void* header, int32_t headerLength);
    // Ends an HLS point that is destroyed: its playlist says it ended while it stays served.
    PelError Retire(int32_t slot, pelliton::PublishSlot& entry);
    // The slot's names and session go; under the slot lock.
    PelError Free(int32_t slot, pelliton::PublishSlot& entry);
    // Frees every retired slot that `pred` picks, each under its slot lock.
    template <typename Pred>
    void FreeRetired(Pred pred);
    // On the timer: frees the ended points whose time is over, and asks for the next one's.
    void FreeEnded();
    // A stop ends the players (below).
    PelError Move(int32_t slot, int state);
    // Registers the slot's names; on failure none stays registered.
    PelError RegisterNames(int32_t slot);
    // RTSP: the slot's names go and its players are ended: an RTCP BYE, then they have the
    // farewell to end their sessions and close their connections (none once the server stops),
    // and what is left is closed once what it was sent is written.
    void EndPlayers(int32_t slot, pelliton::PublishSlot& entry);
    // The server stops: every EndPlayers under way returns now.
    void EndFarewells();
    // The sessions' report of each request they answered; the user value is the server.
    static int OnSessionMessage(int32_t slot, const char* text, void* user);

    Kind m_kind;
    pelliton::PublishSlotTable m_table;
    pelliton::RVH_TcpServer m_server;
    std::atomic<std::chrono::milliseconds> m_farewell;
    // Set from the server's stop until it starts again: no farewell waits.
    std::atomic<bool> m_stopping{false};
    std::array<std::atomic<int>, PEL_MAX_PUBLISH_SLOTS> m_plays{};
    std::array<std::vector<std::string>, PEL_MAX_PUBLISH_SLOTS> m_names;  // under the slot lock
    // HLS points destroyed and still served, and until when; under the slot lock.
    std::array<bool, PEL_MAX_PUBLISH_SLOTS> m_retired{};
    std::array<DueTimer::TimePoint, PEL_MAX_PUBLISH_SLOTS> m_retiredUntil{};
    // HLS: frees the ended points once their time is over.
    std::unique_ptr<DueTimer> m_retireTimer;
};

}  // namespace ravhost
