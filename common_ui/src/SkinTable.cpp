/*
 * Reads a skin folder's skin.xml into groups of images, styles, colours and fonts, each entry
 * found by its index. Load reads the file and passes it to Parse, which walks the Group elements
 * and leaves their children to ReadEntry. Paths and style texts are tied to the folder while
 * parsing, so lookups later need no folder. Broken XML or a wrong root fails the whole load; a bad
 * entry is merely skipped.
 */
#include "SkinTable.h"

#include <tinyxml2.h>

#include <QDir>
#include <QFile>

namespace {

constexpr const char* kSkinMarker = "@SKIN@";

QString AbsolutePath(const char* relative, const QString& folder)
{
    const QString path = QString::fromUtf8(relative);
    return QDir::isAbsolutePath(path) ? path : QDir::cleanPath(folder + "/" + path);
}

// False when Index is absent or not a number.
bool ReadIndex(const tinyxml2::XMLElement* element, int* index)
{
    return element->QueryIntAttribute("Index", index) == tinyxml2::XML_SUCCESS;
}

QFont ReadFont(const tinyxml2::XMLElement* element)
{
    QFont font(QString::fromUtf8(element->Attribute("Family") ? element->Attribute("Family") : ""));
    const int pixelSize = element->IntAttribute("PixelSize", 0);
    // Qt accepts only sizes above zero, so without a usable PixelSize the font keeps its default
    // size.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(element->BoolAttribute("Bold", false));
    return font;
}

// One child of a group; entries without an index or a value are skipped, the first of an index
// wins.
void ReadEntry(const tinyxml2::XMLElement* entry, const QString& folder, SkinTable::Group& group)
{
    int index = 0;
    if (!ReadIndex(entry, &index))
        return;
    const char* name = entry->Name();
    if (strcmp(name, "Image") == 0 && entry->Attribute("Path")) {
        // emplace leaves an existing key alone, which is what lets the first entry of an index
        // win.
        group.images.emplace(index, AbsolutePath(entry->Attribute("Path"), folder));
    } else if (strcmp(name, "Style") == 0) {
        // Null for an element without text; it is then stored as an empty style.
        const char* text = entry->GetText();
        group.styles.emplace(index,
                             SkinTable::ResolveMarker(QString::fromUtf8(text ? text : ""), folder));
    } else if (strcmp(name, "Color") == 0 && entry->Attribute("Value")) {
        const QColor color(QString::fromUtf8(entry->Attribute("Value")));
        // An unreadable colour takes no index, so a later valid entry with the same index can
        // still fill it.
        if (color.isValid())
            group.colors.emplace(index, color);
    } else if (strcmp(name, "Font") == 0) {
        group.fonts.emplace(index, ReadFont(entry));
    }
}

}  // namespace

std::unique_ptr<SkinTable> SkinTable::Parse(const QByteArray& xml, const QString& folder,
                                            QString* error)
{
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.constData(), static_cast<size_t>(xml.size())) != tinyxml2::XML_SUCCESS) {
        *error = QString("not XML: %1").arg(QString::fromUtf8(doc.ErrorStr()));
        return nullptr;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (root == nullptr || strcmp(root->Name(), "Skin") != 0) {
        *error = "the root element is not \"Skin\"";
        return nullptr;
    }
    auto table = std::make_unique<SkinTable>();
    table->m_strFolder = folder;
    for (const tinyxml2::XMLElement* g = root->FirstChildElement("Group"); g != nullptr;
         g = g->NextSiblingElement("Group")) {
        int id = 0;
        if (g->QueryIntAttribute("Id", &id) != tinyxml2::XML_SUCCESS)
            continue;
        // Creates the group or returns the one already there, so several Group elements with the
        // same Id are merged.
        Group& group = table->m_mapGroups[id];
        // The first Qss of a merged group stays; later ones are ignored.
        if (g->Attribute("Qss") && group.qssPath.isEmpty())
            group.qssPath = AbsolutePath(g->Attribute("Qss"), folder);
        for (const tinyxml2::XMLElement* e = g->FirstChildElement(); e != nullptr;
             e = e->NextSiblingElement())
            ReadEntry(e, folder, group);
    }
    return table;
}

std::unique_ptr<SkinTable> SkinTable::Load(const QString& folder, QString* error)
{
    QFile file(folder + "/skin.xml");
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QString("cannot read %1: %2").arg(file.fileName(), file.errorString());
        return nullptr;
    }
    return Parse(file.readAll(), folder, error);
}

// The pointer leads into this table and is good only as long as the table lives.
const SkinTable::Group* SkinTable::FindGroup(int group) const
{
    const auto it = m_mapGroups.find(group);
    return it == m_mapGroups.end() ? nullptr : &it->second;
}

// Works on its own copy of the text. With the folder /app/skins/0, url(@SKIN@/a.png) becomes
// url(/app/skins/0/a.png); a text without the marker comes back unchanged.
QString SkinTable::ResolveMarker(QString text, const QString& folder)
{
    return text.replace(kSkinMarker, folder);
}
