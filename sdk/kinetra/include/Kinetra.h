/* The playback layer's C interface: ports, opening, play control, picture and sound output,
 * callbacks. Every call is safe from any thread; callbacks arrive on the layer's own threads. */
#ifndef KINETRA_H
#define KINETRA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Recorder time of a picture, as shown to the user. */
typedef struct {
    int32_t dwYear;
    int32_t dwMon;
    int32_t dwDay;
    int32_t dwHour;
    int32_t dwMin;
    int32_t dwSec;
    int32_t dwMs;
} KNTR4_SYSTEM_TIME;

#ifdef __cplusplus
}
#endif

#endif /* KINETRA_H */
