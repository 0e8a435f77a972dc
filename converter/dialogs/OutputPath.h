// Where a task's output goes: the saving folder joined with the source's file name.
#pragma once

#include <QString>

// `folder` and `name` with one '/' between them (none added when the folder already ends in one).
QString JoinOutputPath(const QString& folder, const QString& name);
// Creates the saving folder with its missing parents; true when it exists as a folder afterwards.
bool EnsureOutputFolder(const QString& folder);
