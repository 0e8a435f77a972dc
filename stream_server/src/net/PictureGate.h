// Which units of a stream a player with a bounded queue takes once it falls behind: whole
// pictures only, and after a lost picture none up to the next key picture, so that what it gets
// still decodes and it picks up again at a key picture. A picture sent in parts is taken or lost
// by its first part: its later parts follow, room or not, so no picture leaves cut (a queue may
// pass its bound by the rest of one picture). One per player (a UDP track, a TCP connection),
// on the thread that queues to it.
#pragma once

namespace pelliton {

class PictureGate {
public:
    enum Kind {
        NOT_MEDIA,  // parameter sets, reports, a BYE: a few bytes now and then, always taken
        PICTURE,
        SOUND,
    };
    // What one queued unit is to the player.
    struct Unit {
        Kind kind = NOT_MEDIA;
        bool key = false;        // a picture a decoder can start from
        bool continues = false;  // a later part of the picture begun before it
    };

    // Whether the player takes the unit; `room`: it fits under the player's bound.
    bool Take(const Unit& unit, bool room);
    // Whether Take decides on the unit by its room: false for a unit taken or lost whatever
    // the room (not media, a later part of a picture, a picture while waiting for a key one).
    bool NeedsRoom(const Unit& unit) const;
    // The player's queue gave up `pictures` pictures it held: it takes none up to the next key
    // picture. `latestKept`: the start of the latest picture it took is still queued or sent, so
    // that picture's later parts still follow.
    void Shed(int pictures, bool latestKept);
    // The player lost a picture and takes none up to the next key picture.
    bool WaitingForKey() const { return m_waitingForKey; }
    // The player took the first part of the latest picture: its later parts follow.
    bool TakingPicture() const { return m_takingPicture; }
    // Pictures lost since the player last took one.
    int Lost() const { return m_lost; }

private:
    bool m_waitingForKey = false;
    bool m_takingPicture = false;  // took the first part of the latest picture
    int m_lost = 0;
};

}  // namespace pelliton
