// Brightness, contrast, saturation and hue of the selected window's picture on four sliders (0 to
// 128, 64 neutral). Every change is announced at once through Sig_AdjustColor with all four values;
// the dialog applies nothing itself. GUI thread.
#pragma once

#include "CustomDialog.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
class QSpacerItem;

class ColorAdjustDlg : public CustomDialog {
    Q_OBJECT

public:
    static constexpr int kNeutral = 64;
    static constexpr int kMaximum = 128;

    explicit ColorAdjustDlg(QWidget* parent);
    ~ColorAdjustDlg() override;

    // Builds the dialog; false only without a skin manager.
    bool Init();
    // Moves the sliders in the order brightness, contrast, saturation, hue.
    bool SetColorValue(int brightness, int contrast, int saturation, int hue);

    bool ConnectSignals() override;
    bool InitBkgs() override;
    void UpdateSkin() override;

signals:
    void Sig_AdjustColor(int brightness, int contrast, int saturation, int hue);

public slots:
    bool On_ChangeBrightness(int value);
    bool On_ChangeHue(int value);
    bool On_ChangeConstract(int value);
    bool On_ChangeSaturation(int value);
    bool On_Reset();

private:
    bool SetupUi(QWidget* area);
    void RetranslateUi();
    bool HasSliders() const;
    // Shows `value` in `label` and emits the four values with `moved` standing at `value`.
    bool AnnounceChange(QSlider* moved, QLabel* label, int value);
    int ValueOf(QSlider* slider, QSlider* moved, int value) const;

    QGridLayout* gridLayout = nullptr;
    QLabel* m_pLabelName_Hue = nullptr;
    QSlider* m_pSlider_Hue = nullptr;
    QLabel* m_pLabelValue_Hue = nullptr;
    QLabel* m_pLabelName_Contrast = nullptr;
    QSlider* m_pSlider_Contrast = nullptr;
    QLabel* m_pLabelValue_Contrast = nullptr;
    QLabel* m_pLabelName_Saturation = nullptr;
    QSlider* m_pSlider_Saturation = nullptr;
    QLabel* m_pLabelValue_Saturation = nullptr;
    QLabel* m_pLabelName_Brightness = nullptr;
    QSlider* m_pSlider_Brightness = nullptr;
    QLabel* m_pLabelValue_Brightness = nullptr;
    QSpacerItem* m_pSpacer = nullptr;
    QPushButton* m_pBtnReset = nullptr;
};
