// The text of a language key with its English default, also when no language table is loaded.
#pragma once

#include <QString>

QString LanguageText(const char* key, const char* english);
