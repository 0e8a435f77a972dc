// The task types the publisher's parts share: the kind of a task's source, its publish state and
// one state report, and the publish type numbers of the protocols.
#pragma once

namespace mediaprobe {

// Publish types, the same numbers in the dialogs, the task table, the threads and the publishers.
enum RvhPublishType : int {
    RVH_PUBLISH_HLS = 1,
    RVH_PUBLISH_RTSP = 2,
    RVH_PUBLISH_RTMP = 8,
};

enum EFILEITEMTYPE : int {
    FILE_ITEM_LOCAL_FILE = 0,
    FILE_ITEM_NET_STREAM = 1,
    FILE_ITEM_DESKTOP = 2,
};

enum EPublishState : int {
    PUBLISH_SUCCESS = 0,
    PUBLISH_FAIL = 1,   // failed, or not reported yet
    PUBLISH_PAUSE = 2,  // paused or ended
    // Shown by a task's row from its start, or a restart, until the task reports; never
    // reported by a task.
    PUBLISH_STARTING = 3,
};

// One state report of a task, passed by value in queued signals.
struct STTASKINFO {
    int state = PUBLISH_FAIL;  // an EPublishState
    int taskId = 0;
    // True only in the PUBLISH_PAUSE report that ends a task stopped for removal.
    bool remove = false;
};

}  // namespace mediaprobe
