/*
 * Puts a play window on freshly reset fakes and drives it through its own Open, Play, Pause, Stop
 * and Close calls. Reach and OpenStream clear the playback log last, so a test counts only the
 * calls it causes itself. The stream client's log is kept.
 */
#include "PlayWndTestBench.h"

#include <QCoreApplication>

#include "FakeKinetra.h"
#include "FakeRavlink.h"
#include "OpenInfo.h"

PlayWndTestBench::PlayWndTestBench()
{
    // The fakes are shared by all benches, so they are reset before any window can call them.
    FakeKinetra::Get().Reset();
    FakeRavlink::Get().Reset();
    area = new CDlgShow(&main);
    area->SetMainWnd(&main);
    wnd = new CPlayWnd(0, area);
    wnd->resize(320, 240);
}

PlayWndTestBench::~PlayWndTestBench()
{
    delete wnd;
}

bool PlayWndTestBench::Reach(int state)
{
    OpenInfo info;
    info.nMediaType = 1;
    info.strPath = "/media/clip.mp4";
    bool reached = wnd->Open(&info);
    if (state == CPlayWnd::STATE_NONE)
        reached = reached && wnd->Close();
    // Paused and stopped both pass through playing: Open, Play, then Pause or Stop.
    if (state == CPlayWnd::STATE_PLAYING || state == CPlayWnd::STATE_PAUSED ||
        state == CPlayWnd::STATE_STOPPED)
        reached = reached && wnd->Play(false);
    if (state == CPlayWnd::STATE_PAUSED)
        reached = reached && wnd->Pause();
    if (state == CPlayWnd::STATE_STOPPED)
        reached = reached && wnd->Stop();
    FakeKinetra::Get().ClearCalls();
    return reached && wnd->GetPlayState() == state;
}

bool PlayWndTestBench::OpenStream(const QString& url)
{
    OpenInfo info;
    info.nMediaType = 2;
    info.strPath = url;
    const bool opened = wnd->Open(&info);
    FakeKinetra::Get().ClearCalls();
    return opened;
}

void PlayWndTestBench::Show(QSize size)
{
    main.resize(2000, 1200);
    area->resize(2000, 1200);
    main.show();
    wnd->resize(size);
}

bool PlayWndTestBench::PlayInOther(CPlayWnd& other)
{
    OpenInfo info;
    info.nMediaType = 1;
    info.strPath = "/media/clip2.mp4";
    return other.Open(&info) && other.Play(false);
}

void PlayWndTestBench::Drain()
{
    // The second pass delivers what handlers in the first one posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
