// The toolbar: the Add menu and its requests, where the menu opens, the Delete and Clear buttons
// following the table, and the look taken from the skin.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "ProgramTestKit.h"
#include "SkinManager.h"
#include "SkinMergeButton.h"
#include "WidgetCtrlArea.h"

using namespace programtest;

namespace {

// Each test gets a fresh toolbar, initialised, sized and shown on screen, and drives it with mouse
// clicks, triggered menu actions and direct calls. Signal spies record what the toolbar asks for,
// while the buttons' enabled flags and the style sheet show its state. Because the toolbar is
// rebuilt for each test, Delete and Clear begin disabled in all of them.
class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        strip = std::make_unique<WidgetCtrlArea>();
        ASSERT_TRUE(strip->Init());
        strip->resize(700, 40);
        strip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
    }

    std::unique_ptr<WidgetCtrlArea> strip;
};

TEST_F(ToolbarTest, MenuEntriesAskForTheirKindInOrder)
{
    const QList<QAction*> entries = strip->AddMenu()->actions();
    ASSERT_EQ(entries.size(), 3);
    const QString texts[] = {"AddLocalFile", "AddStream", "AddDesktop"};
    QSignalSpy asked(strip.get(), &WidgetCtrlArea::SigAddTask);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(entries[n]->text(), texts[n]);
        entries[n]->trigger();
        // Asserted, not expected, because back() on an empty spy is invalid.
        ASSERT_EQ(asked.count(), n + 1);
        EXPECT_EQ(asked.back().at(0).toInt(), n);
    }
}

TEST_F(ToolbarTest, AddOpensTheMenuBelowTheButtonTenPixelsIn)
{
    SkinMergeButton* add = strip->AddButton();
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return strip->AddMenu()->isVisible(); }));
    // Popup positions are global, so the button's local point (10, height), just under its bottom
    // edge, has to be mapped first.
    EXPECT_EQ(strip->AddMenu()->pos(), add->mapToGlobal(QPoint(10, add->height())));
    strip->AddMenu()->close();
}

TEST_F(ToolbarTest, DeleteAndClearFollowTheTableAndAsk)
{
    EXPECT_FALSE(strip->DelButton()->isEnabled());
    EXPECT_FALSE(strip->ClearButton()->isEnabled());
    // The argument means "disable", so false switches both buttons on.
    strip->OnCtrlDisable(false);
    EXPECT_TRUE(strip->DelButton()->isEnabled());
    EXPECT_TRUE(strip->ClearButton()->isEnabled());
    QSignalSpy deleted(strip.get(), &WidgetCtrlArea::SigDel);
    QSignalSpy cleared(strip.get(), &WidgetCtrlArea::SigClear);
    QTest::mouseClick(strip->DelButton(), Qt::LeftButton);
    QTest::mouseClick(strip->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(cleared.count(), 1);
    strip->OnCtrlDisable(true);
    EXPECT_FALSE(strip->DelButton()->isEnabled());
    EXPECT_FALSE(strip->ClearButton()->isEnabled());
    EXPECT_TRUE(strip->AddButton()->isEnabled());
}

TEST_F(ToolbarTest, LookComesFromTheSkin)
{
    // Registering applied the active skin: its sheet, the Add button's images.
    EXPECT_TRUE(strip->styleSheet().contains("m_pSkinBtnDel"));
    EXPECT_FALSE(strip->AddButton()->CurrentStatePixmap().isNull());
    // Emptying the sheet makes the last check depend on ChangeSkin; the sheet applied during SetUp
    // would otherwise satisfy it.
    strip->setStyleSheet(QString());
    ASSERT_TRUE(SkinManager::GetInstance()->ChangeSkin(0));
    EXPECT_TRUE(strip->styleSheet().contains("m_pSkinBtnClear"));
}

}  // namespace
