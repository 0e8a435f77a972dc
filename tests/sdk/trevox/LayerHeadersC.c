/* The layers' interfaces are C: their headers compile in a C translation unit. */
#include "Scopra.h"
#include "Trevox.h"
#include "TrevoxEnd.h"

int LayerHeadersCompileAsC(void);

int LayerHeadersCompileAsC(void)
{
    MEDIA_INFO info = {0};
    SCOPRA_ANALYSIS analysis = {0};
    return (int)sizeof(info) + (int)sizeof(analysis);
}

int LayerEndHeaderCompilesAsC(void);

int LayerEndHeaderCompilesAsC(void)
{
    TVX_EndCallBack ended = 0;
    return ended == 0;
}
