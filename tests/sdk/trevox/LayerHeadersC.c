/* The layers' interfaces are C: both headers compile in a C translation unit. */
#include "Scopra.h"
#include "Trevox.h"

int LayerHeadersCompileAsC(void);

int LayerHeadersCompileAsC(void)
{
    MEDIA_INFO info = {0};
    SCOPRA_ANALYSIS analysis = {0};
    return (int)sizeof(info) + (int)sizeof(analysis);
}
