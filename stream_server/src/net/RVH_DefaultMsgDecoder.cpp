/*
 * Moves the whole unread input into m_message as one message, replacing the one before.
 */
#include "net/RVH_DefaultMsgDecoder.h"

namespace pelliton {

int RVH_DefaultMsgDecoder::decode(RVH_Buffer& input)
{
    if (input.length() == 0)
        return 1;
    m_message.erase(m_message.length());
    m_message.append(input);
    input.erase(input.length());
    return 0;
}

}  // namespace pelliton
