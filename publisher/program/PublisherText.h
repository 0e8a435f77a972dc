// The publisher's texts: the current language's text of a key, else the built-in English one.
#pragma once

#include <QString>

QString PublisherText(const char* key, const char* english);
