/*
 * Builds a small program folder on disk and makes it the current one for as long as the object
 * lives. The constructor lays out the directories, draws the frame images, writes the skin.xml
 * that lists them, and only then switches the program folder over. Tests add their own strips and
 * language tables through the same two writers, which create any directory they need. The
 * destructor clears the program folder before the temporary directory, a member, is removed.
 */
#include "TestSkinFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "ProgramFolder.h"

TestSkinFolder::TestSkinFolder()
{
    QDir(m_dir.path()).mkpath("skins/0/images");
    QDir(m_dir.path()).mkpath("languages");
    WriteStrip("skins/0/images/close.png", 24, 24, 3);
    WriteStrip("skins/0/images/minimize.png", 24, 24, 3);
    WriteStrip("skins/0/images/maximize.png", 24, 24, 3);
    WriteStrip("skins/0/images/btn_ok.png", 79, 24, 4);
    WriteStrip("skins/0/images/btn_cancel.png", 79, 24, 4);
    WriteStrip("skins/0/images/prompt.png", 34, 34, 1);
    WriteFile("skins/0/skin.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Skin>\n"
              "  <Group Id=\"1\">\n"
              "    <Image Index=\"0\" Path=\"images/close.png\"/>\n"
              "    <Image Index=\"1\" Path=\"images/minimize.png\"/>\n"
              "    <Image Index=\"2\" Path=\"images/maximize.png\"/>\n"
              "    <Image Index=\"3\" Path=\"images/btn_ok.png\"/>\n"
              "    <Image Index=\"4\" Path=\"images/btn_cancel.png\"/>\n"
              "    <Image Index=\"5\" Path=\"images/prompt.png\"/>\n"
              "  </Group>\n"
              "</Skin>\n");
    // Comes last, so that whatever reads the program folder from now on finds the skin complete.
    pendula::SetProgramFolder(m_dir.path());
}

TestSkinFolder::~TestSkinFolder()
{
    pendula::SetProgramFolder(QString());
}

QColor TestSkinFolder::SliceColor(int index)
{
    static const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    // The colours repeat after five, so slice 5 is red again and cannot be told from slice 0.
    return colors[index % 5];
}

QString TestSkinFolder::WriteStrip(const QString& name, int width, int sliceHeight, int slices,
                                   int extraRows) const
{
    QImage image(width, sliceHeight * slices + extraRows, QImage::Format_ARGB32);
    // Black is not among the slice colours, so rows beyond the last slice can be told from a real
    // slice.
    image.fill(Qt::black);
    QPainter painter(&image);
    for (int i = 0; i < slices; ++i)
        painter.fillRect(0, i * sliceHeight, width, sliceHeight, SliceColor(i));
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString path = m_dir.path() + "/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path, "PNG");
    return path;
}

void TestSkinFolder::WriteLanguageFile(const QString& fileName, const QByteArray& content) const
{
    WriteFile("languages/" + fileName, content);
}

void TestSkinFolder::RemoveLanguageFile(const QString& fileName) const
{
    QFile::remove(m_dir.path() + "/languages/" + fileName);
}

void TestSkinFolder::WriteFile(const QString& relativePath, const QByteArray& content) const
{
    QFile file(m_dir.path() + "/" + relativePath);
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}
