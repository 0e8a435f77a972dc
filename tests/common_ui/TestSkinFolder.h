// A throw-away program folder for the library's tests: a skin 0 with the frame images, and
// language tables written from the test's own text. Points Pendula's program folder at itself.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

class TestSkinFolder {
public:
    TestSkinFolder();
    ~TestSkinFolder();

    QString Path() const { return m_dir.path(); }
    // A strip of `slices` solid slices, each `width` x `sliceHeight`, slice i filled with
    // SliceColor(i); `extraRows` rows of black added at the bottom.
    QString WriteStrip(const QString& name, int width, int sliceHeight, int slices,
                       int extraRows = 0) const;
    static QColor SliceColor(int index);
    // Writes languages/<fileName> with `content` as it stands.
    void WriteLanguageFile(const QString& fileName, const QByteArray& content) const;
    void RemoveLanguageFile(const QString& fileName) const;
    void WriteFile(const QString& relativePath, const QByteArray& content) const;

private:
    QTemporaryDir m_dir;
};
