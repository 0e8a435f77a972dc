// What waits to be sent to one connection, and the rule for what it takes, for every server of
// the suite. Replies and control bytes always go. Media that others send goes through the
// connection's PictureGate: whole pictures only, none after a lost one up to a key picture. It
// has room under the connection's own bound and, unless the connection keeps up (no picture of
// it has waited unsent past a second), under the listener's account, which counts bytes shared by
// many connections once (OutputCharge). A connection is told to be behind by how long its oldest
// unsent picture has waited, whatever the others do: past the stall bound it gives up its unsent
// pictures down to the next key picture, while the picture begun on the wire still goes out
// whole. So a player that reads keeps every picture, one that stops costs the listener what
// memory holds for it anyway, and closing a connection that takes nothing is left to its
// server's send timeout (QuietMillis). What always goes (replies, reports, control messages) is
// never dropped: a connection that already owes such bytes and would owe more than its bound,
// or, having taken none of them for a second, take the listener's control account past its
// bound, is refused them and is to be closed (Overdue), so peers that ask as fast as they can and
// never read cost the listener a bounded sum and never take the room of players that read. One
// per connection, on the thread that owns it. `Payload` is what the server queues (a message,
// shared bytes), handed back once sent or dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "net/OutputBudget.h"
#include "net/OutputCharge.h"
#include "net/PictureGate.h"
#include "util/RVH_Log.h"

namespace pelliton {

// What queued bytes are to their connection.
enum class OutputRole {
    CONTROL,  // sent to the connection by others and never dropped: reports, status, configuration
    REPLY,    // to the connection's own request, not shared with other connections
    MEDIA,    // a picture or sound that others send: dropped when the connection falls behind
};

// Whether a connection that holds `queued` bytes under its own `bound` (0 or less: none) has
// room for `cost` more: within that bound and, unless it keeps up, within the listener's
// account, whose charge of the bytes it then takes in the same step, so that connections
// checking at once on many threads never pass the account's bound together. The rule of every
// connection's output, queued to a socket by the server's loop or to a UDP track's sender.
inline bool TakeOutputRoom(int64_t queued, int64_t cost, int64_t bound, bool keepingUp,
                           OutputCharge& charge, const std::shared_ptr<OutputBudget>& account)
{
    if (bound > 0 && queued + cost > bound)
        return false;
    return keepingUp || charge.TakeWithin(account, cost);
}

template <class Payload>
class ConnectionOutput {
public:
    using Handed = std::function<void(Payload&)>;

    // `account`: the listener's, for the bytes and the rule; `control`: what every connection
    // of the listener owes of the bytes that always go, with its bound; `name` names the
    // connection in the log.
    void Attach(std::shared_ptr<OutputBudget> account, OutputBudget* control, std::string name)
    {
        m_account = std::move(account);
        m_control = control;
        m_name = std::move(name);
    }

    // Queues bytes that always go; `role` is CONTROL or REPLY. False when the connection owes
    // past its bounds (Overdue): they are not queued.
    bool Push(Payload payload, int64_t size, int64_t cost, OutputRole role, OutputCharge& charge,
              int64_t now)
    {
        if (!TakeControlRoom(cost, now))
            return false;
        charge.Take(m_account, cost);
        Append(std::move(payload), size, cost, role, PictureGate::Unit{}, now);
        return true;
    }

    // Offers bytes that others send: queued when the connection takes them. `dropped` gets what
    // a connection that has fallen behind gives up first. Bytes that are not media always go,
    // as Push's do: refused only to a connection that owes past its bounds (Overdue).
    bool Offer(Payload payload, int64_t size, int64_t cost, const PictureGate::Unit& unit,
               OutputCharge& charge, int64_t now, const Handed& dropped)
    {
        if (unit.kind == PictureGate::NOT_MEDIA && !TakeControlRoom(cost, now))
            return false;
        if (unit.kind != PictureGate::NOT_MEDIA && Stalled(now))
            Shed(dropped, now);
        const bool room =
            m_gate.NeedsRoom(unit) && TakeOutputRoom(m_queued, cost, m_account->Rule().queueBytes,
                                                     !Lagging(now), charge, m_account);
        const bool waiting = m_gate.WaitingForKey();
        const int lost = m_gate.Lost();
        if (!m_gate.Take(unit, room)) {
            if (!waiting && m_gate.WaitingForKey())
                LogLoss(OutputBudget::BEHIND, now,
                        "%s falls behind, %lld bytes wait, loses pictures (%lld players "
                        "lost pictures since the last such line)",
                        m_name.c_str(), static_cast<long long>(m_queued));
            return false;
        }
        if (waiting && !m_gate.WaitingForKey())
            RVH_Log(RVH_LOG_NOTICE, "%s lost %d pictures, plays on from a key picture",
                    m_name.c_str(), lost);
        charge.Take(m_account, cost);
        const OutputRole role =
            unit.kind == PictureGate::NOT_MEDIA ? OutputRole::CONTROL : OutputRole::MEDIA;
        Append(std::move(payload), size, cost, role, unit, now);
        return true;
    }

    // The peer took `written` more bytes; each entry sent whole is handed to `sent`.
    void Advance(int64_t written, int64_t now, const Handed& sent)
    {
        if (written > 0)
            m_quietSince = now;
        while (written > 0 && !m_entries.empty()) {
            Entry& head = m_entries.front();
            if (m_headOffset == 0 && StartsPicture(head))
                m_unsentPictures.pop_front();
            const int64_t rest = head.size - m_headOffset;
            if (written < rest) {
                m_headOffset += written;
                return;
            }
            written -= rest;
            m_headOffset = 0;
            Pop(sent);
        }
    }

    // The peer took bytes the kernel held for it, though the server wrote none: it is not
    // quiet.
    void PeerTook(int64_t now) { m_quietSince = now; }

    // Hands everything queued to `dropped` (the connection goes).
    void Clear(const Handed& dropped)
    {
        m_headOffset = 0;
        m_unsentPictures.clear();
        while (!m_entries.empty())
            Pop(dropped);
    }

    // Whether the connection was refused bytes that always go: it owes past its bounds and is
    // to be closed.
    bool Overdue() const { return m_overdue; }
    bool Empty() const { return m_entries.empty(); }
    int Count() const { return static_cast<int>(m_entries.size()); }
    const Payload& At(int index) const { return m_entries[static_cast<size_t>(index)].payload; }
    // What of the first entry is on the wire already.
    int64_t HeadOffset() const { return m_headOffset; }
    // What the queue holds in memory; of that its replies, and all it owes that always goes.
    int64_t Queued() const { return m_queued; }
    int64_t Replies() const { return m_replyCost; }
    int64_t Owed() const { return m_owed; }
    // How long the peer has taken none of what waits for it; 0 while nothing waits.
    int64_t QuietMillis(int64_t now) const { return Empty() ? 0 : now - m_quietSince; }
    // Whether its oldest unsent picture has waited past the stall bound.
    bool Stalled(int64_t now) const
    {
        return !m_unsentPictures.empty() &&
               now - m_unsentPictures.front() > m_account->Rule().pictureWaitMillis;
    }

private:
    // How long a player that reads may leave a picture unsent, or take none of what waits for
    // it: it takes one within a frame interval or two, however full the listener's accounts are.
    static constexpr int64_t kKeepingUpMillis = 1000;

    bool Lagging(int64_t now) const
    {
        return !m_unsentPictures.empty() && now - m_unsentPictures.front() > kKeepingUpMillis;
    }

    struct Entry {
        Payload payload;
        int64_t size;
        int64_t cost;
        OutputRole role;
        PictureGate::Unit unit;
    };

    // Whether the connection may owe `cost` more of the bytes that always go, charged on the
    // listener's control account when so: within its own bound, and within the account's unless
    // the peer takes what it is sent. One that owes none always may, whatever the account holds:
    // a player that reads is never closed for what others owe.
    bool TakeControlRoom(int64_t cost, int64_t now)
    {
        const int64_t bound = m_account->Rule().controlBytes;
        const bool within = m_owed == 0 || bound <= 0 || m_owed + cost <= bound;
        if (within && (m_owed == 0 || QuietMillis(now) <= kKeepingUpMillis)) {
            m_control->Charge(cost);
            return true;
        }
        if (within && m_control->ChargeWithin(cost))
            return true;
        if (!m_overdue)
            LogLoss(OutputBudget::OVERDUE, now,
                    "%s owes %lld bytes of replies and control messages and takes none, closed "
                    "(%lld connections closed so since the last such line)",
                    m_name.c_str(), static_cast<long long>(m_owed));
        m_overdue = true;
        return false;
    }

    static bool StartsPicture(const Entry& entry)
    {
        return entry.role == OutputRole::MEDIA && entry.unit.kind == PictureGate::PICTURE &&
               !entry.unit.continues;
    }

    void Append(Payload payload, int64_t size, int64_t cost, OutputRole role,
                const PictureGate::Unit& unit, int64_t now)
    {
        if (m_entries.empty())
            m_quietSince = now;
        m_entries.push_back(Entry{std::move(payload), size, cost, role, unit});
        if (StartsPicture(m_entries.back()))
            m_unsentPictures.push_back(now);
        m_queued += cost;
        if (role != OutputRole::MEDIA)
            m_owed += cost;
        if (role == OutputRole::REPLY)
            m_replyCost += cost;
    }

    // Takes the first entry out and hands it on.
    void Pop(const Handed& handed)
    {
        Entry entry = std::move(m_entries.front());
        m_entries.pop_front();
        Forget(entry);
        handed(entry.payload);
    }

    // The entry has left the queue: its cost goes.
    void Forget(const Entry& entry)
    {
        m_queued -= entry.cost;
        if (entry.role != OutputRole::MEDIA) {
            m_owed -= entry.cost;
            m_control->Release(entry.cost);
        }
        if (entry.role == OutputRole::REPLY)
            m_replyCost -= entry.cost;
    }

    // Gives up the unsent media down to the next key picture; what has begun to leave (the
    // entry on the wire and the rest of its picture) goes out whole.
    void Shed(const Handed& dropped, int64_t now)
    {
        const int64_t before = m_queued;
        int pictures = 0;
        // Whether the picture of the parts that follow stays: one begun before the queue has
        // left whole or in part.
        bool keepingPicture = true;
        // One pass that keeps what stays: a stalled queue holds thousands of packets.
        std::deque<Entry> kept;
        std::deque<Entry> gone;
        for (Entry& entry : m_entries) {
            const bool begun = kept.empty() && gone.empty() && m_headOffset > 0;
            bool drop = false;
            if (!begun && entry.role == OutputRole::MEDIA)
                drop = entry.unit.continues ? !keepingPicture : true;
            if (entry.unit.kind == PictureGate::PICTURE && !entry.unit.continues) {
                keepingPicture = !drop;
                pictures += drop ? 1 : 0;
            }
            (drop ? gone : kept).push_back(std::move(entry));
        }
        m_entries.swap(kept);
        m_unsentPictures.clear();
        for (Entry& entry : gone) {
            Forget(entry);
            dropped(entry.payload);
        }
        m_gate.Shed(pictures, keepingPicture);
        LogLoss(OutputBudget::STALLED, now,
                "%s held %lld bytes and took none of its oldest picture in time, drops %d queued "
                "pictures and plays on from a key picture (%lld players lost pictures since the "
                "last such line)",
                m_name.c_str(), static_cast<long long>(before), pictures);
    }

    // A warning of lost pictures, logged at most once an interval of each kind for the whole
    // listener with the count of losses since the one before: `format` ends with that count.
    template <class... Args>
    void LogLoss(OutputBudget::Loss kind, int64_t now, const char* format, Args... args)
    {
        const int64_t losses = m_account->CountLoss(kind, now);
        if (losses > 0)
            RVH_Log(RVH_LOG_WARNING, format, args..., static_cast<long long>(losses));
    }

    std::shared_ptr<OutputBudget> m_account;
    OutputBudget* m_control = nullptr;
    std::string m_name;
    std::deque<Entry> m_entries;
    int64_t m_headOffset = 0;
    int64_t m_queued = 0;
    int64_t m_replyCost = 0;
    int64_t m_owed = 0;
    bool m_overdue = false;
    PictureGate m_gate;
    // When each picture queued and not yet begun on the wire was queued, oldest first.
    std::deque<int64_t> m_unsentPictures;
    // Since when the peer took nothing of what waits (or the queue was empty).
    int64_t m_quietSince = 0;
};

}  // namespace pelliton
