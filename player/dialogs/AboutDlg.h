// The about box: the player's version line ending in the build date, the playback library's version
// as the library reports it, and the maker's line. GUI thread.
#pragma once

#include <cstdint>

#include <QString>

#include "CustomDialog.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class AboutDlg : public CustomDialog {
    Q_OBJECT

public:
    // The compiler's build date ("Jul  2 2018") as eight digits (20180702); empty when the text
    // does not have three or four parts.
    static QString BuildDateDigits(const QString& compilerDate);
    // "Mirovo, V7.4.1 Build" followed by the build date's digits.
    static QString PlayerVersionLine(const QString& compilerDate);
    // The library's version value, one number per byte from the most significant down.
    static QString KinetraVersionLine(uint32_t version);

    explicit AboutDlg(QWidget* parent);
    ~AboutDlg() override;

    // Builds the box; false only without a skin manager.
    bool Init();

    bool InitBkgs() override;
    void UpdateSkin() override;

private:
    void SetupUi(QWidget* area);
    void RetranslateUi();

    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* m_pLabelPlayerIcon = nullptr;
    QWidget* m_pInfoContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* m_pLabelPlayerVision = nullptr;
    QLabel* m_pLabelKinetraVision = nullptr;
    QLabel* m_pLabelCompanyVision = nullptr;
};
