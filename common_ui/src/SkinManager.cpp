/*
 * Holds the current skin and hands out its styles, colours, fonts and paths by group and index.
 * ChangeSkin loads a new SkinTable, swaps it in and then tells the registered observers to reload,
 * which they do by asking the getters again. A lookup that finds nothing yields a default value,
 * so callers need no skin to be loaded.
 */
#include "SkinManager.h"

#include <algorithm>

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include "IObserverBase.h"
#include "ProgramFolder.h"
#include "SkinTable.h"

namespace {

std::unique_ptr<SkinManager>& Instance()
{
    static std::unique_ptr<SkinManager> instance;
    return instance;
}

// The entry `index` of one kind of resource in `group`, or a default value.
template <typename Value>
Value FindEntry(const SkinTable* table, int group, int index,
                std::map<int, Value> SkinTable::Group::*kind)
{
    // The table is null until a skin has loaded, so a missing table, group or index all end in the
    // same default value.
    const SkinTable::Group* g = table ? table->FindGroup(group) : nullptr;
    if (g == nullptr)
        return Value();
    const auto it = (g->*kind).find(index);
    return it == (g->*kind).end() ? Value() : it->second;
}

}  // namespace

SkinManager::SkinManager() = default;
SkinManager::~SkinManager() = default;

SkinManager* SkinManager::GetInstance()
{
    std::unique_ptr<SkinManager>& instance = Instance();
    if (!instance) {
        instance.reset(new SkinManager());
        // The result is ignored on purpose of availability: if skin 0 does not load, the manager
        // still exists and its getters return defaults.
        instance->ChangeSkin(0);
    }
    return instance.get();
}

// Null before the first GetInstance, and unlike it this neither creates the manager nor loads a
// skin.
SkinManager* SkinManager::PeekInstance()
{
    return Instance().get();
}

bool SkinManager::AddObserver(IObserverBase* observer)
{
    if (observer == nullptr ||
        std::find(m_vecObservers.begin(), m_vecObservers.end(), observer) != m_vecObservers.end())
        return false;
    m_vecObservers.push_back(observer);
    // Brings the newcomer up to date at once. This also covers one that registers during
    // ChangeSkin, which the copied list there does not contain.
    observer->UpdateSkin();
    return true;
}

// The list holds plain pointers and does not own them, so an observer has to leave before it is
// destroyed.
bool SkinManager::DelObserver(IObserverBase* observer)
{
    const auto it = std::find(m_vecObservers.begin(), m_vecObservers.end(), observer);
    if (it == m_vecObservers.end())
        return false;
    m_vecObservers.erase(it);
    return true;
}

bool SkinManager::ChangeSkin(int skin)
{
    QString error;
    // Loaded beside the current table, so a failure leaves the old skin in use and no observer is
    // called.
    std::unique_ptr<SkinTable> table = SkinTable::Load(SkinFolder(skin), &error);
    if (!table) {
        qDebug() << "SkinManager::ChangeSkin SkinTable::Load Fail" << error << "skin" << skin
                 << "current" << m_nSkin;
        return false;
    }
    // Swapped before the observers run, because their UpdateSkin reads through the getters. The
    // old table is freed here.
    m_pTable = std::move(table);
    m_nSkin = skin;
    // An observer may register or unregister others while it reloads; walk a copy and skip the
    // ones that left meanwhile.
    const std::vector<IObserverBase*> observers = m_vecObservers;
    for (IObserverBase* observer : observers) {
        if (std::find(m_vecObservers.begin(), m_vecObservers.end(), observer) !=
            m_vecObservers.end())
            observer->UpdateSkin();
    }
    return true;
}

QString SkinManager::GetQssResPath(int group) const
{
    const SkinTable::Group* g = m_pTable ? m_pTable->FindGroup(group) : nullptr;
    return g ? g->qssPath : QString();
}

QString SkinManager::ReadQssFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return SkinTable::ResolveMarker(QString::fromUtf8(file.readAll()),
                                    QFileInfo(path).absolutePath());
}

QString SkinManager::GetResStyleSheet(int group, int index) const
{
    return FindEntry(m_pTable.get(), group, index, &SkinTable::Group::styles);
}

QColor SkinManager::GetResColor(int group, int index) const
{
    return FindEntry(m_pTable.get(), group, index, &SkinTable::Group::colors);
}

// Packs red into the lowest byte, then green, then blue: (255, 128, 0) gives 255 + 128 * 256 =
// 33023, or 0x0080FF. A missing colour gives 0, the same as black.
SkinColorRef SkinManager::GetResColorRef(int group, int index) const
{
    const QColor color = GetResColor(group, index);
    return static_cast<SkinColorRef>(color.red()) |
           (static_cast<SkinColorRef>(color.green()) << 8) |
           (static_cast<SkinColorRef>(color.blue()) << 16);
}

QFont SkinManager::GetResFont(int group, int index) const
{
    return FindEntry(m_pTable.get(), group, index, &SkinTable::Group::fonts);
}

QString SkinManager::GetOtherResPath(int group, int index) const
{
    return FindEntry(m_pTable.get(), group, index, &SkinTable::Group::images);
}

QString SkinManager::SkinFolder(int skin)
{
    return pendula::GetProgramFolder() + "/skins/" + QString::number(skin);
}
