// The skin of the suite's programs: one process-wide manager that knows the active skin's style
// sheets, style texts, colours, fonts and image paths by group and index, and tells every
// registered window (IObserverBase) to reload when the skin changes. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>

class IObserverBase;
class SkinTable;

// A colour in the 0x00BBGGRR layout that the on-video drawing code was written against.
using SkinColorRef = quint32;

class SkinManager {
public:
    // The manager, created at the first call with skin 0 active; null only when it cannot be made.
    static SkinManager* GetInstance();
    // The manager when it exists, without creating it.
    static SkinManager* PeekInstance();

    ~SkinManager();
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // Registers `observer` and applies the current skin to it at once. False for null or twice.
    bool AddObserver(IObserverBase* observer);
    // Unregisters `observer`; false when it was not registered.
    bool DelObserver(IObserverBase* observer);
    // Makes skin `skin` active and reloads every observer; a skin that cannot be loaded leaves the
    // active one in place and gives false.
    bool ChangeSkin(int skin);
    int GetCurrentSkin() const { return m_nSkin; }

    // The style-sheet file of `group` in the active skin; empty when the skin has none.
    QString GetQssResPath(int group) const;
    // The text of a style-sheet file; the marker "@SKIN@" stands for the folder of the file's skin,
    // so a sheet can name its images wherever the program is installed. Empty when unreadable.
    static QString ReadQssFile(const QString& path);

    // Per group and index; an unknown entry gives an empty text, an invalid colour or QFont().
    QString GetResStyleSheet(int group, int index) const;
    QColor GetResColor(int group, int index) const;
    SkinColorRef GetResColorRef(int group, int index) const;
    QFont GetResFont(int group, int index) const;
    QString GetOtherResPath(int group, int index) const;

    // The folder that holds skin `skin`.
    static QString SkinFolder(int skin);

private:
    SkinManager();

    std::unique_ptr<SkinTable> m_pTable;
    int m_nSkin = -1;
    std::vector<IObserverBase*> m_vecObservers;
};
