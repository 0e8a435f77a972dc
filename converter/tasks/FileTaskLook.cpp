/*
 * Maps a state code to its icon, text key and colours through one table, builds skin image paths,
 * and decides which code a record shows when it does not convert.
 */
#include "FileTaskLook.h"

#include <iterator>

#include <QString>

#include "SkinManager.h"

namespace {

// The index is the state code, so the order is fixed. Entry 6, the converting state, has only a
// row colour.
const FileTaskLook kLooks[] = {
    {"list_notrun.png", "FMT_NoStart", "NONSTART_STATE", "#4F3F3F", QColor(79, 63, 63)},
    {"list_waiting.png", "FMT_Waitting", "WAITTING_STATE", "#8D8D8D", QColor(141, 141, 141)},
    {"list_manual_stop.png", "FMT_ManualStop", "MANUSTOP_STATE", "#FF8A00", QColor(255, 138, 0)},
    {"list_done.png", "FMT_Finished", "FINISHED_STATE", "#4EA508", QColor(78, 165, 8)},
    {"list_error.png", "FMT_ConvertError", "F_CONERROR_STATE", "#D63030", QColor(214, 48, 48)},
    {"list_wrongsetting.png", "FMT_ParaError", "SETERROR_STATE", "#8D40E4", QColor(141, 64, 228)},
    {nullptr, nullptr, nullptr, nullptr, QColor(33, 33, 33)},
    {"list_error.png", "FMT_FileEncrypt", "SETERROR_STATE", "#8D40E4", QColor(214, 48, 48)},
    {"list_notrun.png", "FMT_FileDecoded", "NONSTART_STATE", "#4F3F3F", QColor(79, 63, 63)},
};

}  // namespace

const FileTaskLook* LookOfFileTaskState(int32_t state)
{
    // Nine entries accept 0 to 8; -1 and 9 give null.
    if (state < 0 || state >= static_cast<int32_t>(std::size(kLooks))) {
        return nullptr;
    }
    return &kLooks[state];
}

QString ConverterSkinImage(const char* name)
{
    // Without a skin manager instance, the folder of skin 0 is used.
    const SkinManager* skin = SkinManager::PeekInstance();
    return SkinManager::SkinFolder(skin != nullptr ? skin->GetCurrentSkin() : 0) +
           "/images/converter/" + QString::fromLatin1(name);
}

int32_t ShownStateOf(const ITEM_INFO& item)
{
    // The flag counts only before the start: a waiting record with flag 1 still shows as waiting.
    if (item.nState == FILE_TASK_NOT_STARTED && item.nEncryptFlag == 1) {
        return FILE_TASK_ENCRYPTED;
    }
    if (item.nState == FILE_TASK_NOT_STARTED && item.nEncryptFlag == 2) {
        return FILE_TASK_DECRYPTED;
    }
    return item.nState;
}
