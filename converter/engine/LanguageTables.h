// The converter's 19 language tables, loaded once at start-up from the embedded XML files, and the
// one look-up of every text shown. GUI thread.
#pragma once

#include <QString>

constexpr int LANGUAGE_COUNT = 19;
constexpr int LANGUAGE_ENGLISH = 1;

// Each loader fills its language's table from the XML file at `path` (a file that cannot be read
// or parsed leaves the table empty).
void LoadLanguageXml_zh_chs(const QString& path);
void LoadLanguageXml_en(const QString& path);
void LoadLanguageXml_French(const QString& path);
void LoadLanguageXml_Portuguese(const QString& path);
void LoadLanguageXml_Spanish(const QString& path);
void LoadLanguageXml_Italian(const QString& path);
void LoadLanguageXml_traditional_chs(const QString& path);
void LoadLanguageXml_jp(const QString& path);
void LoadLanguageXml_Russian(const QString& path);
void LoadLanguageXml_Korean(const QString& path);
void LoadLanguageXml_Polish(const QString& path);
void LoadLanguageXml_Turkish(const QString& path);
void LoadLanguageXml_Dutch(const QString& path);
void LoadLanguageXml_German(const QString& path);
void LoadLanguageXml_Czech(const QString& path);
void LoadLanguageXml_Bulgarian(const QString& path);
void LoadLanguageXml_Hungarian(const QString& path);
void LoadLanguageXml_Thai(const QString& path);
void LoadLanguageXml_Danish(const QString& path);

// Calls the 19 loaders on the embedded files, English first.
void LoadAllLanguageTables();

// The text of `key` in the current language: the first entry with that key. A key the current
// table lacks, or a current index outside 0..18, gives the English text (empty when English has
// none either), so a partial translation never leaves a blank label.
QString GetLanguageText(const QString& key);
// Makes `index` the current language.
void SetCurrentLanguage(int index);
// A stored index outside 0..18 becomes English.
int ValidLanguageIndex(int index);
