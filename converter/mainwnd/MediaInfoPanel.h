// The media information panel at the top of the main window's right column: the source and
// target format buttons, which switch between the two views, and the chosen task's path and seven
// values in the view chosen. Its widgets live in the window's body; it reports the view buttons
// and shows what the window hands it. GUI thread.
#pragma once

#include <QObject>

class ElidedLabel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
struct TaskSummary;

class MediaInfoPanel : public QObject {
    Q_OBJECT

public:
    enum { VIEW_SOURCE = 0, VIEW_TARGET = 1 };

    // Builds the panel's widgets into `body` and appends its rows to `column`.
    MediaInfoPanel(QWidget* body, QVBoxLayout* column, QObject* parent);

    void SetView(int view) { m_nView = view; }
    // A task is shown (not the empty panel).
    bool HasTask() const { return m_bTaskShown; }
    // Points the arrow at the view, then shows `task` in it, or empties the panel for null.
    void ShowTask(const TaskSummary* task);
    // Empties the panel: no formats, no path, no captions and no values.
    void Clear();
    QLabel* ValueLabel(int row) const;

signals:
    void SigSourceViewClicked();
    void SigTargetViewClicked();

private:
    QPushButton* m_pBtnResourceView = nullptr;
    QLabel* m_pLabelMiddleArrow = nullptr;
    QPushButton* m_pBtnTargetView = nullptr;
    QLabel* m_pLabelPointArrow = nullptr;
    ElidedLabel* m_pLabelFilePath = nullptr;  // the file's name; its whole path as the tool tip
    QLabel* m_pLabelDuration = nullptr;
    QLabel* m_pInfoCaptions[7] = {};
    QLabel* m_pInfoValues[7] = {};
    int m_nView = VIEW_SOURCE;
    bool m_bTaskShown = false;
};
