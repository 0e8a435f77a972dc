// The drop hint: a frameless strip at the bottom of the play area while files are dragged over the
// player, telling that a drop expands the layout to 4, 9 or 16 windows. The main window owns,
// places, shows and hides it. GUI thread.
#pragma once

#include <array>

#include <QDialog>
#include <QString>

#include "IObserverBase.h"

class QHBoxLayout;
class QLabel;
class QSpacerItem;

class AutoExpandWnd : public QDialog, public IObserverBase {
    Q_OBJECT

public:
    explicit AutoExpandWnd(QWidget* parent);
    ~AutoExpandWnd() override;

    // Builds the strip; false only without a skin manager.
    bool Init();
    // Shows the picture and text of `playWndNum` windows (4, 9 or 16; anything else is refused and
    // changes nothing) and the background for a drag over the strip itself when `over`.
    bool SetExpandMode(int playWndNum, bool over);
    int ExpandCount() const { return m_nPlayWndNum; }

    // The style sheet changes at once; the pictures from the next SetExpandMode on.
    void UpdateSkin() override;

private:
    void SetupUi();
    void RetranslateUi();

    int m_nPlayWndNum = 0;
    QHBoxLayout* m_pOuterLayout = nullptr;
    QLabel* m_pLabelBackground = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* m_pLabelThumb = nullptr;
    QLabel* m_pLabelTextInfo1 = nullptr;
    QLabel* m_pLabelTextInfo2 = nullptr;
    QSpacerItem* m_pSpacer = nullptr;
    std::array<QString, 5> m_strPictures;
};
