// The play-list handle: its button asks to show or hide the list, leaving it is reported, and its
// picture follows the list's state with the skin's two sheets.
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "PlaylistCtrlBar.h"
#include "SkinManager.h"

class PlaylistCtrlBarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SkinManager::GetInstance()->ChangeSkin(0)); }

    void ButtonAndLeavingAreReported()
    {
        QWidget owner;
        PlaylistCtrlBar bar(&owner);
        QVERIFY(bar.isWindow());
        auto* button = bar.findChild<QPushButton*>("m_pBtnShowOrHide");
        QVERIFY(button != nullptr && button->isHidden());
        bar.show();
        bar.ShowButton();
        QVERIFY(button->isVisible());
        QSignalSpy toggles(&bar, &PlaylistCtrlBar::SigPlaylistShowOrHide);
        QSignalSpy leaves(&bar, &PlaylistCtrlBar::SigMouseLease);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(toggles.count(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&bar, &leave);
        QCOMPARE(leaves.count(), 1);
        bar.HideButton();
        QVERIFY(button->isHidden());
    }

    void PictureFollowsTheListsState()
    {
        PlaylistCtrlBar bar(nullptr);
        auto* button = bar.findChild<QPushButton*>("m_pBtnShowOrHide");
        // The arrow points where a click sends the list: left folds it away, right brings it back.
        QVERIFY(button->styleSheet().contains("arrowleft"));
        bar.SetPlaylistShown(false);
        QVERIFY(button->styleSheet().contains("arrowright"));
        // A skin reload keeps the state's picture.
        bar.UpdateSkin();
        QVERIFY(button->styleSheet().contains("arrowright"));
        bar.SetPlaylistShown(true);
        QVERIFY(button->styleSheet().contains("arrowleft"));
    }
};

QTEST_MAIN(PlaylistCtrlBarTest)
#include "PlaylistCtrlBarTest.moc"
