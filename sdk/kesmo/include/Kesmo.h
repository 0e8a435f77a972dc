/* Logging of the plug-ins: a level, a module tag and a printf format per line. Thread-safe.
 * Initialised by the name of a configuration file; without one, lines of level 3 and above go to
 * the standard error stream. */
#ifndef KESMO_H
#define KESMO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Levels: 0 trace, 1 debug, 2 progress, 3 warning, 4 error, 5 failure. */

/* Reads the configuration file (a path, or a name looked up in the program's folder); keys
 * "kesmo.file" (append lines to this file), "kesmo.level" (lowest level written, default 2) and
 * "kesmo.console" (true/false, default true when no file is named). Counted: every Init needs a
 * Fini. Returns 0, also when the file is missing (defaults apply). */
int32_t Kesmo_Init(const char* configName, int32_t reserved);
void Kesmo_Fini(void);
void Kesmo_Write(int32_t level, const char* module, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

#ifdef __cplusplus
}
#endif

#endif /* KESMO_H */
