/*
 * Hands out a class-wide window pointer, which starts out null.
 */
#include "CMirovoDlg.h"

CMirovoDlg* CMirovoDlg::s_pInstance = nullptr;

CMirovoDlg* CMirovoDlg::GetInstance()
{
    return s_pInstance;
}
