// Strings tables keyed by the English text.
//
// tr(table, key) looks the key up in the named table (a translation context:
// "Localizable" is the default table, others are "MainMenu", "UnitTypes",
// "OCRLanguageNames"...). A missing table or entry gives the key itself, so
// without a translation the English text shows. Keys are used literally:
// leading blanks and tabs ("  Page List", "\tDefault") are part of the key and
// of the fallback.
//
// tr(table, text, disambiguation) is for keys that tell two uses of one
// English text apart ("Center (noun)", "Center (verb)"): the translation is
// looked up under text plus disambiguation, and the fallback is the plain
// English text ("Center").
//
// Translations are Qt translation files (.ts, compiled to .qm by lrelease):
// context = table name, source = key, comment = disambiguation. CMake:
// varnel_add_translations() in platform/l10n/CMakeLists.txt; LanguageLoader
// installs the compiled files.
//
// Inside a QObject's member functions write plat::tr(...): an unqualified
// tr(...) there means QObject::tr.
#pragma once

#include <QString>

namespace plat {

inline constexpr const char* kDefaultStringsTable = "Localizable";

QString tr(const char* table, const char* key);
QString tr(const char* table, const char* text, const char* disambiguation);
QString tr(const QString& table, const QString& key);
QString tr(const QString& table, const QString& text, const QString& disambiguation);

// Marks a key for extraction without translating it (lupdate understands
// QT_TRANSLATE_NOOP3(table, text, disambiguation) too).
#define VARNEL_TR_NOOP(table, key) key

} // namespace plat
