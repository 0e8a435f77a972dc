// What the play list and the main window hand to the play area, and the play area to a play
// window, to open one medium. A plain value, passed by pointer; the caller keeps it.
#pragma once

#include <QString>

struct OpenInfo {
    int nMediaType = 0;  // 1 local file, 2 network stream, any other value: decided from the path
    QString strPath;     // file path or stream URL
    bool bEncrypted = false;
    QString strKey;                // decryption key, empty for none
    bool bEncryptChecked = false;  // whether bEncrypted is already known
    int nTransmitMode = 0;         // stream transport: 0 TCP, 1 UDP, 2 HTTP
    int nPort = 0;                 // stream transport port
    bool bHardDecode = false;
};
