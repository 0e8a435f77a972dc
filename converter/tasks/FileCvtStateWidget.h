// The state cell of one file task row: an icon and a state text, or the progress bar while the
// row converts. GUI thread.
#pragma once

#include <cstdint>

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;

class FileCvtStateWidget : public QWidget {
    Q_OBJECT

public:
    FileCvtStateWidget();

    // Builds the icon, text and bar; false when a widget cannot be created.
    bool Init();
    // Icon and text for a state code 0..8 (6 keeps them and only remembers the code); the bar
    // hides. A code outside 0..8 changes nothing.
    void SetState(int32_t state);
    // Shows the bar with `value` percent in place of icon and text; the shown code becomes 6.
    void SetProgress(int32_t value);
    // The text of `state` again in the current language, with its object name and colour; the
    // icon and the remembered code stay.
    void ShowStateText(int32_t state);
    int32_t GetState() const { return m_nState; }
    int32_t GetProgress() const { return m_nProgressValue; }
    QString GetStateText() const;

private:
    QLabel* m_pStateIcon = nullptr;
    QLabel* m_pStateText = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QHBoxLayout* m_pStateLayout = nullptr;
    int32_t m_nState = 0;
    int32_t m_nProgressValue = 0;
};
