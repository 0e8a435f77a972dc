#include "ColorAdjustDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>

#include "CSkinButton.h"
#include "DialogSupport.h"

namespace {

constexpr int kSkinGroup = 7;

template <typename T>
T* Named(T*& member, QWidget* parent, const char* name)
{
    if (!member)
        member = new T(parent);
    member->setObjectName(name);
    return member;
}

void ShapeSlider(QSlider* slider)
{
    slider->setOrientation(Qt::Horizontal);
    slider->setMaximum(ColorAdjustDlg::kMaximum);
    slider->setValue(ColorAdjustDlg::kNeutral);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setFixedSize(212, 46);
}

}  // namespace

ColorAdjustDlg::ColorAdjustDlg(QWidget* parent) : CustomDialog(parent) {}

ColorAdjustDlg::~ColorAdjustDlg()
{
    dialogs::StopFollowingSkin(this);
}

bool ColorAdjustDlg::Init()
{
    SetupUI(this);
    SetupUi(GetClientWidget());
    InitBkgs();
    ConnectSignals();
    RetranslateUi();
    return dialogs::FollowSkin(this);
}

bool ColorAdjustDlg::SetupUi(QWidget* area)
{
    if (!area)
        return false;
    if (!gridLayout) {
        gridLayout = new QGridLayout(area);
        gridLayout->setHorizontalSpacing(10);
        gridLayout->setContentsMargins(20, -1, 0, 3);
    }
    struct Row {
        QLabel*& name;
        const char* nameId;
        QSlider*& slider;
        const char* sliderId;
        QLabel*& value;
        const char* valueId;
    };
    const Row rows[] = {
        {m_pLabelName_Hue, "m_pLabelName_Hue", m_pSlider_Hue, "m_pSlider_Hue", m_pLabelValue_Hue,
         "m_pLabelValue_Hue"},
        {m_pLabelName_Contrast, "m_pLabelName_Contrast", m_pSlider_Contrast, "m_pSlider_Contrast",
         m_pLabelValue_Contrast, "m_pLabelValue_Contrast"},
        {m_pLabelName_Saturation, "m_pLabelName_Saturation", m_pSlider_Saturation,
         "m_pSlider_Saturation", m_pLabelValue_Saturation, "m_pLabelValue_Saturation"},
        {m_pLabelName_Brightness, "m_pLabelName_Brightness", m_pSlider_Brightness,
         "m_pSlider_Brightness", m_pLabelValue_Brightness, "m_pLabelValue_Brightness"},
    };
    int line = 0;
    for (const Row& row : rows) {
        gridLayout->addWidget(Named(row.name, area, row.nameId), line, 0);
        QSlider* slider = Named(row.slider, area, row.sliderId);
        ShapeSlider(slider);
        gridLayout->addWidget(slider, line, 1);
        QLabel* value = Named(row.value, area, row.valueId);
        value->setAlignment(Qt::AlignCenter);
        gridLayout->addWidget(value, line, 2);
        ++line;
    }
    if (!m_pSpacer)
        m_pSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout->addItem(m_pSpacer, line, 0, 1, 2);
    QPushButton* reset = Named(m_pBtnReset, area, "m_pBtnReset");
    reset->setFixedSize(120, 30);
    reset->setFocusPolicy(Qt::NoFocus);
    gridLayout->addWidget(reset, line, 2);
    return true;
}

bool ColorAdjustDlg::HasSliders() const
{
    return m_pSlider_Brightness && m_pSlider_Contrast && m_pSlider_Saturation && m_pSlider_Hue;
}

bool ColorAdjustDlg::InitBkgs()
{
    if (!HasSliders() || !m_pBtnReset || !m_pBtnMinimize || !m_pBtnMaximize ||
        !m_pModalBtnsContainer)
        return false;
    CustomDialog::InitBkgs();
    m_pBtnMinimize->setVisible(false);
    m_pBtnMaximize->setVisible(false);
    // The bottom row and its buttons: every change applies at once, so there is nothing to confirm.
    m_pModalBtnsContainer->setVisible(false);
    m_pBtnBaseOK->setVisible(false);
    return true;
}

bool ColorAdjustDlg::ConnectSignals()
{
    CustomDialog::ConnectSignals();
    if (!HasSliders() || !m_pBtnReset)
        return false;
    return connect(m_pBtnReset, &QPushButton::clicked, this, &ColorAdjustDlg::On_Reset) &&
           connect(m_pSlider_Brightness, &QSlider::valueChanged, this,
                   &ColorAdjustDlg::On_ChangeBrightness) &&
           connect(m_pSlider_Hue, &QSlider::valueChanged, this, &ColorAdjustDlg::On_ChangeHue) &&
           connect(m_pSlider_Contrast, &QSlider::valueChanged, this,
                   &ColorAdjustDlg::On_ChangeConstract) &&
           connect(m_pSlider_Saturation, &QSlider::valueChanged, this,
                   &ColorAdjustDlg::On_ChangeSaturation);
}

void ColorAdjustDlg::RetranslateUi()
{
    ReTranslateUI(this);
    if (!HasSliders() || !m_pBtnReset)
        return;
    SetTitleText(dialogs::Text("IDS_PlaySetDlg_ColorAdjust", "Color Adjust"));
    m_pLabelName_Hue->setText(dialogs::Text("IDS_PlaySetDlg_Hue", "Hue"));
    m_pLabelName_Contrast->setText(dialogs::Text("IDS_PlaySetDlg_Constrast", "Constrast"));
    m_pLabelName_Saturation->setText(dialogs::Text("IDS_PlaySetDlg_Chromaticity", "Saturation"));
    m_pLabelName_Brightness->setText(dialogs::Text("IDS_PlaySetDlg_Lightness", "Brightness"));
    m_pBtnReset->setText(dialogs::Text("IDS_PlaySetDlg_ResetDefaultSetting", "Restore"));
    m_pLabelValue_Hue->setNum(m_pSlider_Hue->value());
    m_pLabelValue_Contrast->setNum(m_pSlider_Contrast->value());
    m_pLabelValue_Saturation->setNum(m_pSlider_Saturation->value());
    m_pLabelValue_Brightness->setNum(m_pSlider_Brightness->value());
}

int ColorAdjustDlg::ValueOf(QSlider* slider, QSlider* moved, int value) const
{
    return slider == moved ? value : slider->value();
}

bool ColorAdjustDlg::AnnounceChange(QSlider* moved, QLabel* label, int value)
{
    if (!HasSliders())
        return false;
    label->setNum(value);
    emit Sig_AdjustColor(
        ValueOf(m_pSlider_Brightness, moved, value), ValueOf(m_pSlider_Contrast, moved, value),
        ValueOf(m_pSlider_Saturation, moved, value), ValueOf(m_pSlider_Hue, moved, value));
    return true;
}

bool ColorAdjustDlg::On_ChangeBrightness(int value)
{
    return AnnounceChange(m_pSlider_Brightness, m_pLabelValue_Brightness, value);
}

bool ColorAdjustDlg::On_ChangeHue(int value)
{
    return AnnounceChange(m_pSlider_Hue, m_pLabelValue_Hue, value);
}

bool ColorAdjustDlg::On_ChangeConstract(int value)
{
    return AnnounceChange(m_pSlider_Contrast, m_pLabelValue_Contrast, value);
}

bool ColorAdjustDlg::On_ChangeSaturation(int value)
{
    return AnnounceChange(m_pSlider_Saturation, m_pLabelValue_Saturation, value);
}

bool ColorAdjustDlg::SetColorValue(int brightness, int contrast, int saturation, int hue)
{
    if (!HasSliders())
        return true;
    m_pSlider_Brightness->setValue(brightness);
    m_pSlider_Contrast->setValue(contrast);
    m_pSlider_Saturation->setValue(saturation);
    m_pSlider_Hue->setValue(hue);
    m_pLabelValue_Brightness->setNum(brightness);
    m_pLabelValue_Contrast->setNum(contrast);
    m_pLabelValue_Saturation->setNum(saturation);
    m_pLabelValue_Hue->setNum(hue);
    return true;
}

bool ColorAdjustDlg::On_Reset()
{
    SetColorValue(kNeutral, kNeutral, kNeutral, kNeutral);
    emit Sig_AdjustColor(kNeutral, kNeutral, kNeutral, kNeutral);
    return true;
}

void ColorAdjustDlg::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    dialogs::ApplySkinStyleSheet(this, kSkinGroup);
}
