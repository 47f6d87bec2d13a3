// Reading and writing property lists (XML and binary) through libplist.
//
// Input is checked before libplist sees it: a size limit, a nesting-depth
// limit, a limit on the number of values (shared references in binary files
// counted as often as they are used, so a small file cannot expand into a
// huge tree) and, for binary files, a structural check of the trailer, the
// offset table and every object, with reference cycles refused. Failures
// come back as a readable message; nothing throws.
#pragma once

#include "platform/store/PlistValue.h"

#include <QByteArray>
#include <QString>

namespace plat {

enum class PlistFormat { Xml, Binary };

struct PlistLimits
{
    qint64 maxBytes = 256LL * 1024 * 1024;
    int maxDepth = 256;
    qint64 maxObjects = 4'000'000;
};

struct PlistReadResult
{
    PlistValue value;
    PlistFormat format = PlistFormat::Xml;
    QString error; // empty on success

    bool ok() const { return error.isEmpty(); }
};

struct PlistWriteResult
{
    QByteArray bytes;
    QString error; // empty on success

    bool ok() const { return error.isEmpty(); }
};

namespace Plist {

// Reads XML or binary, recognised by content.
PlistReadResult read(const QByteArray& bytes, const PlistLimits& limits = {});
PlistReadResult readFile(const QString& path, const PlistLimits& limits = {});

// Writes a value tree. Fails for values a property list cannot hold: an
// invalid value anywhere in the tree, a string or key holding a NUL
// character, a tree nested deeper than 512 levels, or a date the format
// library cannot store (it keeps whole seconds since 2001 in 32 bits: about
// December 1933 to January 2069).
PlistWriteResult write(const PlistValue& value, PlistFormat format = PlistFormat::Xml);

// Writes atomically (a temporary file in the same folder renamed over the
// target), so a crash never leaves a half-written file.
bool writeFile(const QString& path, const PlistValue& value, PlistFormat format = PlistFormat::Xml,
    QString* error = nullptr);

bool isBinary(const QByteArray& bytes);

} // namespace Plist

} // namespace plat
