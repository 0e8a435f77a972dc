// The small frameless popup above the progress bar that shows the recorder time under the pointer.
// Its owner sets the text, places, shows and hides it. GUI thread.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include "IObserverBase.h"

class QLabel;
class QVBoxLayout;

class SliderTips : public QDialog, public IObserverBase {
    Q_OBJECT

public:
    explicit SliderTips(QWidget* parent = nullptr);
    ~SliderTips() override;

    // Builds the label, sizes the tip and registers with the skin; false without a skin manager.
    bool Init();
    void SetTipText(const QString& text);
    void RetranslateUi();
    void UpdateSkin() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool SetupUi();
    void UnInit();

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* m_pLabelText = nullptr;
    QPixmap m_pixBackground;
    QString m_strBackgroundPath;
    bool m_bRegistered = false;
};
