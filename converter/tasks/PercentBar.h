// The progress bar of a converting row: its percentage stays readable wherever the text falls,
// light over the dark filled part and dark over the light groove. GUI thread.
#pragma once

#include <QProgressBar>

class PercentBar : public QProgressBar {
    Q_OBJECT

public:
    explicit PercentBar(QWidget* parent = nullptr);

    // The text over the filled part and over the rest.
    static const QColor kTextOnFill;
    static const QColor kTextOnGroove;

protected:
    void paintEvent(QPaintEvent* event) override;
};
