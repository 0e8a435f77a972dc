// The fixture of the main window's tests: every test function runs in a program folder of its own
// and leaves no message box open, and builds the main window as the program shows it.
#pragma once

#include <QObject>
#include <QtTest>

#include "CMirovoDlg.h"
#include "MainWndTestSupport.h"

namespace mainwndtest {

class MainWndCase : public QObject {
    Q_OBJECT

protected:
    // `main` initialised and shown, as `main` starts it.
    static void ShowMainWindow(CMirovoDlg& main)
    {
        QVERIFY(main.Init());
        main.show();
    }

    CaseFolder m_folder;

private slots:
    void init() { QVERIFY(m_folder.Begin()); }
    void cleanup() { m_folder.End(); }
};

}  // namespace mainwndtest
