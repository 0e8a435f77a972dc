// The task table: remembers the row of the last press on a cell widget and offers Delete, Clear
// and Copy in a context menu. Rows are added and removed only through InsertRow and RemoveRow,
// which forget the remembered row. GUI thread.
#pragma once

#include <QTableWidget>

class QAction;
class QMenu;

class QTableWidgetEx : public QTableWidget {
    Q_OBJECT

public:
    QTableWidgetEx();
    ~QTableWidgetEx() override;

    bool Init();
    void InsertRow(int row);
    void RemoveRow(int row);
    int GetCurRow() const { return m_nCurRow; }
    QMenu* Menu() const { return m_pMenu; }

signals:
    void SigClear();
    void SigDelItem();
    void SigCopy();

public slots:
    void OnActionDel() { emit SigDelItem(); }
    void OnActionClear() { emit SigClear(); }
    void OnActionCopy() { emit SigCopy(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool SetupUI();
    bool SetupMenu();
    bool ConnectSignals();
    void Release();
    // The row of the first cell widget whose area strictly holds the global point, checking the
    // horizontal span too when `bothAxes`; -1 when none.
    int RowAt(const QPoint& global, bool bothAxes) const;

    QAction* m_pActionDel = nullptr;
    QAction* m_pActionClear = nullptr;
    QAction* m_pActionCopy = nullptr;
    QMenu* m_pMenu = nullptr;
    int m_nCurRow = -1;
};
