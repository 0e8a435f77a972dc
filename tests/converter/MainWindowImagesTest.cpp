// The converter's skin-button strips that sit on its white panels: every state of the glyph
// must stand out from white, hover included, and an enabled button must not look fainter than a
// disabled one.
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

double Luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// The strongest contrast against white of any pixel of `slice` laid over white.
double ContrastOnWhite(const QImage& slice)
{
    QImage onWhite(slice.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    {
        QPainter painter(&onWhite);
        painter.drawImage(0, 0, slice);
    }
    double darkest = 1.0;
    for (int y = 0; y < onWhite.height(); ++y)
        for (int x = 0; x < onWhite.width(); ++x)
            darkest = std::min(darkest, Luminance(onWhite.pixel(x, y)));
    return 1.05 / (darkest + 0.05);
}

}  // namespace

class MainWindowImagesTest : public QObject {
    Q_OBJECT

private slots:
    void glyphsStandOutFromWhiteInEveryState_data()
    {
        QTest::addColumn<QString>("image");
        for (const char* name :
             {"bendi/bendiwenjian_video_play.png", "bendi/bendiwenjian_video_pause.png",
              "bendi/bendiwenjian_video_stop.png", "infor/video_play.png", "infor/video_stop.png",
              "bendi/bendiwenjian_add.png", "bendi/bendiwenjian_up.png",
              "realstream/shishiliu_edit.png", "realstream/shishiliu_remove.png",
              "realadd/file_search_btn.png"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void glyphsStandOutFromWhiteInEveryState()
    {
        QFETCH(QString, image);
        const QImage strip(QStringLiteral(":/Quintar/Resources/") + image);
        QVERIFY2(!strip.isNull(), qPrintable(image));
        const int h = strip.height() / 4;  // normal, hover, pressed, disabled
        double contrast[4];
        for (int i = 0; i < 4; ++i)
            contrast[i] = ContrastOnWhite(strip.copy(0, i * h, strip.width(), h));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(contrast[i] >= 3.0,
                     qPrintable(QStringLiteral("state %1: %2:1").arg(i).arg(contrast[i])));
        QVERIFY2(contrast[3] >= 1.3, qPrintable(QString::number(contrast[3])));
        QVERIFY(contrast[0] > contrast[3]);
    }
};

QTEST_GUILESS_MAIN(MainWindowImagesTest)
#include "MainWindowImagesTest.moc"
