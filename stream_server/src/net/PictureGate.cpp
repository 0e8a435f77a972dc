#include "net/PictureGate.h"

namespace pelliton {

bool PictureGate::Take(const Unit& unit, bool room)
{
    if (unit.kind == NOT_MEDIA)
        return true;
    if (unit.kind == SOUND)
        return room;
    // A sound packet or a report between the parts of a picture leaves its fate alone.
    if (unit.continues)
        return m_takingPicture;
    m_takingPicture = false;
    if (!room || (m_waitingForKey && !unit.key)) {
        // Whole pictures only: what depends on a lost picture goes too.
        m_waitingForKey = true;
        ++m_lost;
        return false;
    }
    m_waitingForKey = false;
    m_lost = 0;
    m_takingPicture = true;
    return true;
}

bool PictureGate::NeedsRoom(const Unit& unit) const
{
    if (unit.kind == NOT_MEDIA || unit.continues)
        return false;
    return unit.kind == SOUND || unit.key || !m_waitingForKey;
}

void PictureGate::Shed(int pictures, bool latestKept)
{
    m_waitingForKey = true;
    m_lost += pictures;
    m_takingPicture = m_takingPicture && latestKept;
}

}  // namespace pelliton
