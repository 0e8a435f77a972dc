/* The interface compiled as C: the sizes and offsets a C caller sees, for the C++ side to compare.
 */
#include <stddef.h>

#include "Kinetra.h"

size_t KinetraCLayout(int which)
{
    switch (which) {
        case 0:
            return sizeof(KNTR4_SYSTEM_TIME);
        case 1:
            return sizeof(DisplayFrameInfo);
        case 2:
            return offsetof(DisplayFrameInfo, nUser);
        case 3:
            return sizeof(KNTR4_FRAME_INFO);
        case 4:
            return sizeof(KNTR4_RUNTIME_INFO);
        case 5:
            return sizeof(KNTR4_SESSION_INFO);
        case 6:
            return sizeof(KNTR4_KEYFRAME_POS);
        case 7:
            return sizeof(VieParam);
        default:
            return 0;
    }
}
