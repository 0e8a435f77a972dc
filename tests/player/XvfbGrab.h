// Screen grabs for the tests that run on their own Xvfb: the screen's pixels of a widget, kept in
// the test's output folder, and a measure of whether an area shows a picture.
#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QWidget>

namespace testenv {

// The screen's pixels of `widget`, saved as `name` in the test's output folder.
inline QImage GrabAndKeep(QWidget* widget, const QString& name)
{
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QImage grab = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    const QString folder = qEnvironmentVariable("PLAYWND_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    if (!grab.save(folder + "/" + name))
        return QImage();
    return grab;
}

inline int DistinctColours(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

}  // namespace testenv
