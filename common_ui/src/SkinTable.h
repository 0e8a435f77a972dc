// One skin loaded from its "skin.xml": the resources of each group by index, with paths made
// absolute against the skin's folder. A plain value; built once per skin change.
#pragma once

#include <map>
#include <memory>

#include <QColor>
#include <QFont>
#include <QString>

class SkinTable {
public:
    struct Group {
        QString qssPath;
        std::map<int, QString> images;
        std::map<int, QString> styles;
        std::map<int, QColor> colors;
        std::map<int, QFont> fonts;
    };

    // Parses `xml` (the text of a skin.xml) for the skin in `folder`; null with `error` set when
    // the text is not a skin description.
    static std::unique_ptr<SkinTable> Parse(const QByteArray& xml, const QString& folder,
                                            QString* error);
    // Reads and parses `folder`/skin.xml.
    static std::unique_ptr<SkinTable> Load(const QString& folder, QString* error);

    // The group, or null.
    const Group* FindGroup(int group) const;
    const QString& Folder() const { return m_strFolder; }

    // Replaces the "@SKIN@" marker with `folder`.
    static QString ResolveMarker(QString text, const QString& folder);

private:
    QString m_strFolder;
    std::map<int, Group> m_mapGroups;
};
