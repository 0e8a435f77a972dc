/* The interface compiled as C: the record sizes a C caller sees, for the C++ side to compare. */
#include <stddef.h>

#include "Pamiro.h"

size_t PamiroCLayout(int which)
{
    switch (which) {
        case 0:
            return sizeof(PAMIRO_CLIENT_INFO);
        case 1:
            return offsetof(PAMIRO_CLIENT_INFO, hPlayWnd);
        case 2:
            return sizeof(PAMIRO_DEVICE_INFO);
        default:
            return 0;
    }
}
