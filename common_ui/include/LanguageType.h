// The library's language numbers: the index of a language table.
#pragma once

enum LANGUAGETYPE {
    LANGUAGE_CHINESE = 0,
    LANGUAGE_ENGLISH = 1,
};
