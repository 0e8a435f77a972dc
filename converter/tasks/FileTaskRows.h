// What the file task queue reads and shows of the task table's rows. The table implements it, so
// the queue runs the rows in order without knowing how they are drawn.
#pragma once

#include <cstdint>

#include <QString>

#include "ConvertTaskRecords.h"

class FileTaskRows {
public:
    virtual int RowCount() const = 0;
    // The record stored in `row`; a zero record when the row has none.
    virtual ITEM_INFO GetRowItem(int row) const = 0;
    virtual void SetRowItem(int row, const ITEM_INFO& item) = 0;
    virtual void SetRowState(int row, int32_t state) = 0;
    virtual void SetRowProgress(int row, int32_t percent) = 0;
    // The tip of the row's state: why it failed or what its stop kept.
    virtual void SetRowReason(int row, const QString& text) = 0;
    virtual void SetRowSourceSize(int row, qint64 bytes) = 0;
    // The output column names `path`'s file, or the folder for a path without one.
    virtual void SetOutputText(int row, const QString& path) = 0;
    virtual void AddKeptPart(int row, const QString& part) = 0;
    // Brings the row into view.
    virtual void ShowRow(int row) = 0;

protected:
    ~FileTaskRows() = default;
};
