// "PlayerConfig.xml" from arbitrary bytes: a read either fails and changes nothing, or gives a
// record that, once written and read back, comes out the same.
#include <QFile>
#include <QTemporaryDir>

#include "PlayerCfgHelper.h"

namespace {

// Compares field by field, so a field missing from this list could change in a round trip without
// either check below noticing. The scalar fields and list sizes come before the playlist entries.
bool SameRecord(const PlayerConfig& a, const PlayerConfig& b)
{
    const PlayerSettingConfig& x = a.setting;
    const PlayerSettingConfig& y = b.setting;
    for (int slot = 0; slot < HOTKEY_COUNT; ++slot)
        if (x.HotKeys[slot] != y.HotKeys[slot])
            return false;
    if (x.Language != y.Language || x.Skin != y.Skin || x.PlayLocateMode != y.PlayLocateMode ||
        x.ExitKeepPlaylistFiles != y.ExitKeepPlaylistFiles ||
        x.KeepPlayProgress != y.KeepPlayProgress ||
        x.AutoAddSimilarFileName != y.AutoAddSimilarFileName ||
        x.SartHardDecodeEngine != y.SartHardDecodeEngine || x.CapPicFolder != y.CapPicFolder ||
        x.CapPicSaveType != y.CapPicSaveType || x.ConCapPicMode != y.ConCapPicMode ||
        x.ConCapPicGap != y.ConCapPicGap || x.MaxConCapPicNum != y.MaxConCapPicNum ||
        a.urlRecords != b.urlRecords || a.playlist.size() != b.playlist.size())
        return false;
    // The sizes were found equal above, so one index serves both lists.
    for (size_t i = 0; i < a.playlist.size(); ++i) {
        const PlaylistFileConfig& p = a.playlist[i];
        const PlaylistFileConfig& q = b.playlist[i];
        if (p.MediaType != q.MediaType || p.FilePath != q.FilePath || p.IsEncrypt != q.IsEncrypt ||
            p.DecryptKey != q.DecryptKey || p.TransmitMode != q.TransmitMode || p.Port != q.Port ||
            p.FilePlayProgress != q.FilePlayProgress)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One folder serves every run in the process; Truncate below keeps a longer earlier input from
    // leaving its tail behind a shorter one.
    static QTemporaryDir folder;
    const QString path = folder.path() + "/PlayerConfig.xml";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    // Closing flushes the buffered bytes before the helper opens the same path.
    file.close();
    PlayerCfgHelper helper(folder.path() + "/user.key");
    PlayerConfig config;
    if (!helper.ReadConfigFile(path, &config)) {
        // A failed read must leave the record as constructed, so a fresh one is the reference.
        if (!SameRecord(config, PlayerConfig()))
            __builtin_trap();
        return 0;
    }
    if (!helper.WriteConfigFile(path, &config))
        return 0;
    PlayerConfig again;
    // The second read is held against the first read's record, not the input bytes, so values the
    // first read adjusted are fine as long as they then stay put. Failing to read back a file just
    // written counts as a fault too.
    if (!helper.ReadConfigFile(path, &again) || !SameRecord(config, again))
        __builtin_trap();
    return 0;
}
