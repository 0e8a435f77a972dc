// The main window's modes over the fake playback layers: display on top following the play state,
// the size commands' refusals and their maximise-then-restore, the fisheye views' shapes, the
// play-list handle, the layout with its popup, and the languages with their names.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <thread>

#include "CLanguageParser.h"
#include "CPlayWndLayoutMenu.h"
#include "MainWndBench.h"
#include "PlaylistCtrlBar.h"
#include "TestEnv.h"

namespace {

bool OnTop(const QWidget& w)
{
    return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

QAction* Entry(const CMirovoDlg& main, const char* name)
{
    return main.findChild<QAction*>(name);
}

// The display callback of a shown picture of this size, from a thread of the layer's own.
void ShowPicture(int width, int height)
{
    std::thread library([width, height] {
        FakeKinetra& k = FakeKinetra::Get();
        DisplayFrameInfo info{0, nullptr, 0, width, height, 0, KNTR4_T_I420, k.displayUser};
        k.display(&info);
    });
    library.join();
    PlayWndTestBench::Drain();
}

}  // namespace

class MirovoDlgModesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void TopModeFollowsThePlayState()
    {
        MainWndBench bench;
        CMirovoDlg& main = *bench.main;
        struct Step {
            const char* what;
            int mode;
            bool applied;
        };
        const auto check = [&](const Step& step) {
            QVERIFY2(main.SetTopMode(step.mode), step.what);
            QVERIFY2(main.IsOnTopApplied() == step.applied, step.what);
            QVERIFY2(OnTop(main) == step.applied, step.what);
            QVERIFY2(main.isVisible(), step.what);
            QCOMPARE(main.GetTopMode(), step.mode);
        };
        check({"only when playing, nothing plays", 1, false});
        // Opening and stopping apply the mode again.
        OpenInfo info;
        info.nMediaType = 1;
        info.strPath = "/media/clip.mp4";
        QVERIFY(main.OpenInWindow(0, &info));
        QTRY_VERIFY_WITH_TIMEOUT(main.IsOnTopApplied() && OnTop(main) && main.isVisible(),
                                 MainWndBench::kWaitMs);
        QVERIFY(main.On_Stop());
        QVERIFY(!main.IsOnTopApplied() && !OnTop(main) && main.isVisible());
        QVERIFY(bench.PlayFile(0));
        check({"only when playing, a file plays", 1, true});
        QVERIFY(bench.area->StopWnd(0));
        check({"only when playing, stopped", 1, false});
        check({"always", 2, true});
        check({"never", 0, false});
        QVERIFY(!main.SetTopMode(5));
        QCOMPARE(main.GetTopMode(), 0);
        // The menu's entries reach the same modes.
        Entry(main, "m_pActAlwaysTop")->trigger();
        QVERIFY(OnTop(main));
        QCOMPARE(main.GetTopMode(), 2);
    }

    // Switching a paused fisheye recording's view shows its picture in the new view at once (as a
    // rotation does), and each view takes its own shape: the raw 4:3 picture fills the window as a
    // plain 4:3 file does, the dewarped view is twice as wide.
    void FisheyeViewSwitchWhilePausedShowsAtOnceInItsShape()
    {
        MainWndBench bench;
        CMirovoDlg& main = *bench.main;
        QVERIFY(
            bench.PlayFile(0, QString::fromStdString(testenv::Fixture("recording_h264_ext.rec"))));
        ShowPicture(640, 480);
        QTest::mouseClick(main.findChild<QPushButton*>("m_pBtnPlayOrPause"), Qt::LeftButton);
        QTRY_COMPARE(bench.area->GetWndPlayState(0), 2);
        const CPlayWnd* wnd = bench.area->GetPlayWnd(0);
        const QWidget* surface = wnd->findChild<QWidget*>("m_pDisplayWnd");
        const struct {
            const char* action;
            double ratio;
        } views[] = {{"m_pActOriginalMode", 4.0 / 3}, {"m_pActPTZMode", 8.0 / 3}};
        for (const auto& view : views) {
            FakeKinetra::Get().ClearCalls();
            Entry(main, view.action)->trigger();
            QCOMPARE(FakeKinetra::Get().Count("Kntr4_RefreshPlayEx"), 1);
            const QSize shown = surface->size();
            QVERIFY2(qAbs(double(shown.width()) / shown.height() - view.ratio) < 0.02 &&
                         (shown.width() == wnd->width() || shown.height() == wnd->height()),
                     qPrintable(QString("%1: %2x%3 in %4x%5")
                                    .arg(view.action)
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(wnd->width())
                                    .arg(wnd->height())));
        }
    }

    void SizeCommandsNeedOneWindowShownAlone()
    {
        MainWndBench bench;
        CMirovoDlg& main = *bench.main;
        QVERIFY(!main.On_SwitchPlayWndPrecentMode(Entry(main, "m_pActNormalSize")));
        QVERIFY(bench.area->SetPlayWndNum(4));
        QVERIFY(bench.PlayFile(0));
        QVERIFY(!main.On_SwitchPlayWndPrecentMode(Entry(main, "m_pActNormalSize")));
        QVERIFY(bench.area->SwitchSelWndMaximized());
        // Until a picture is shown its size is not known.
        QVERIFY(!main.On_SwitchPlayWndPrecentMode(Entry(main, "m_pActNormalSize")));
        ShowPicture(640, 480);
        // Twice the picture does not fit the screen: the window is maximised.
        QVERIFY(main.On_SwitchPlayWndPrecentMode(Entry(main, "m_pActDoubleSize")));
        QVERIFY(main.IsMaximizedByButton());
        int mode = 0;
        QVERIFY(bench.area->GetWndPrecentMode(0, &mode));
        QCOMPARE(mode, 2);
        // A quarter fits: the window is restored first and takes the new size.
        QVERIFY(main.On_SwitchPlayWndPrecentMode(Entry(main, "m_pActQuarterSize")));
        QVERIFY(!main.IsMaximizedByButton());
        QVERIFY(bench.area->GetWndPrecentMode(0, &mode));
        QCOMPARE(mode, 4);
        QVERIFY(!main.On_SwitchPlayWndPrecentMode(nullptr));
    }

    void MaximiseTogglesBackToTheNormalGeometry()
    {
        MainWndBench bench;
        CMirovoDlg& main = *bench.main;
        // The offscreen screen is narrower than the window's usual minimum.
        main.setMinimumSize(400, 300);
        const QRect normal = main.geometry();
        QVERIFY(main.On_ShowMaximized());
        QCOMPARE(main.geometry(), main.screen()->availableGeometry());
        QVERIFY(main.On_ShowMaximized());
        QCOMPARE(main.geometry(), normal);
    }

    void PlaylistHandleFollowsTheListColumn()
    {
        MainWndBench bench;
        CMirovoDlg& main = *bench.main;
        auto* handle = main.findChild<PlaylistCtrlBar*>();
        auto* column = main.findChild<QWidget*>("m_pPlaylistCtrlContainer");
        auto* button = handle->findChild<QPushButton*>("m_pBtnShowOrHide");
        QVERIFY(handle != nullptr && column != nullptr && button != nullptr);
        QTRY_VERIFY(handle->isVisible());
        // Beside the shown list, as high as the window.
        QTRY_COMPARE(handle->pos(), main.mapToGlobal(QPoint(column->width(), 0)));
        QCOMPARE(handle->height(), main.height());

        // Entering the window shows the handle's button; a click on it folds the list away, and
        // the handle moves to the window's left edge with the arrow that brings the list back.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), main.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&main, &enter);
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(column->isHidden());
        QCOMPARE(handle->pos(), main.mapToGlobal(QPoint(0, 0)));
        QVERIFY(button->styleSheet().contains("arrowright"));
        main.move(main.pos() + QPoint(30, 20));
        QTRY_COMPARE(handle->pos(), main.mapToGlobal(QPoint(0, 0)));

        // Leaving the window into the handle keeps the button; leaving the handle outwards hides
        // it.
        QCursor::setPos(main.mapToGlobal(QPoint(5, 5)));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(handle, &leave);
        QVERIFY(button->isVisible());
        QCursor::setPos(main.frameGeometry().bottomRight() + QPoint(40, 40));
        QApplication::sendEvent(handle, &leave);
        QVERIFY(button->isHidden());

        // Closing the list only ever hides it.
        QVERIFY(main.On_ClosePlaylist());
        QVERIFY(column->isHidden());
        QVERIFY(main.On_ShowHidePlaylist());
        QVERIFY(column->isVisible());
        QVERIFY(main.On_ClosePlaylist());
        QVERIFY(column->isHidden());
        main.hide();
        QVERIFY(handle->isHidden());
    }

    void LayoutChangeUndoesTheMaximisedWindowAndClosesThePopup()
    {
        MainWndBench bench;
        CMirovoDlg& main = *bench.main;
        QVERIFY(main.On_ShowSelectMultiWndsDlg());
        auto* popup = main.findChild<CPlayWndLayoutMenu*>();
        QVERIFY(popup != nullptr);
        QVERIFY(popup->isVisible());
        QVERIFY(main.On_ChangePlayWndNum(9));
        QVERIFY(!popup->isVisible());
        QVERIFY(bench.area->SwitchSelWndMaximized());
        Entry(main, "m_pAct1PlayWnd")->trigger();
        QCOMPARE(bench.area->GetPlayWndNum(), 1);
        QVERIFY(!bench.area->IsSelWndMaximized());
    }

    void LanguageNames_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        const std::pair<int, const char*> names[] = {
            {0, "简体中文"},  {1, "English"}, {2, "Russian"},     {4, "Bulgarian"},
            {5, "Hungarian"}, {7, "German"},  {8, "Italian"},     {9, "Czech"},
            {11, "Français"}, {12, "Polski"}, {13, "Nederlands"}, {14, "Portuguese"},
            {15, "Español"},  {17, "Dansk"},  {24, "Turkish"},    {26, "繁體中文"},
            {27, "ภาษาไทย"},  {29, "日本語"}, {25, "English"},    {-1, "English"}};
        for (const auto& [id, name] : names)
            QTest::addRow("%d", id) << id << QString::fromUtf8(name);
    }

    // The names read the same from the English table and from the built-in defaults.
    void LanguageNames()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
        QCOMPARE(CMirovoDlg::LanguageName(id), name);
    }

    void LanguageSwitches()
    {
        MainWndBench bench;
        CMirovoDlg& main = *bench.main;
        auto* open = main.findChild<QMenu*>("m_pKinetraMenu");
        QCOMPARE(main.Config().setting.Language, 1);
        QCOMPARE(open->title(), QString("Play Control"));
        // The language button swaps Chinese and English and translates everything again.
        QVERIFY(main.On_ChangeLanguageCN_EN());
        QCOMPARE(main.Config().setting.Language, 0);
        QVERIFY(open->title() != QString("Play Control"));
        QVERIFY(main.On_ChangeLanguageCN_EN());
        QCOMPARE(open->title(), QString("Play Control"));
        // Another language stays as it is.
        QVERIFY(main.On_ChangeLanguage(7));
        QVERIFY(main.On_ChangeLanguageCN_EN());
        QCOMPARE(main.Config().setting.Language, 7);
        // The menu's entries carry the names of their ids; the current one changes nothing.
        auto* languages = main.findChild<QMenu*>("m_pLanguageMenu");
        QStringList texts;
        for (QAction* action : languages->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{QString::fromUtf8("简体中文"), "English"}));
        QVERIFY(main.On_ChangeLanguage(1));
        QVERIFY(main.On_SwitchLanguage(languages->actions().at(1)));
        QCOMPARE(main.Config().setting.Language, 1);
        languages->actions().at(0)->trigger();
        QCOMPARE(main.Config().setting.Language, 0);
    }
};

QTEST_MAIN(MirovoDlgModesTest)
#include "MirovoDlgModesTest.moc"
