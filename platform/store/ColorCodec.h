// Colours in our stored form and in the platform's archived form.
//
// Stored form (defaults, our own files): a small dictionary
//   { "ColorSpace": "sRGB", "Components": [r, g, b, a] }
// with "CMYK" (five components) and "Gray" (two) for colours made that way.
// The data form is that dictionary as a binary property list.
//
// A colour that does not decode falls back to the caller's factory colour;
// decoding never leaves a hole in a list of colours.
#pragma once

#include "platform/store/PlistValue.h"

#include <QByteArray>
#include <QColor>
#include <QList>

#include <optional>

namespace plat::ColorCodec {

PlistValue toPlist(const QColor& color);
std::optional<QColor> fromPlist(const PlistValue& value);

QByteArray toData(const QColor& color);
std::optional<QColor> fromData(const QByteArray& data);

// The stored form, the data form, or a keyed archive of an NSColor.
std::optional<QColor> decode(const PlistValue& value);
QColor decode(const PlistValue& value, const QColor& factory);

// Each value decoded, or the factory colour at the same position; the result
// has as many colours as factory (missing values fall back too).
QList<QColor> decodeList(const QList<PlistValue>& values, const QList<QColor>& factory);

// Keyed archives of an NSColor, or of an array of NSColor (the templates
// file). Reading accepts either form.
QByteArray toKeyedArchive(const QColor& color);
QByteArray toKeyedArchive(const QList<QColor>& colors);
std::optional<QColor> fromKeyedArchive(const QByteArray& data);
std::optional<QList<QColor>> listFromKeyedArchive(const QByteArray& data);
// Like listFromKeyedArchive, but an entry that does not decode takes the
// factory colour at its position (or the last factory colour).
QList<QColor> listFromKeyedArchive(const QByteArray& data, const QList<QColor>& factory);

} // namespace plat::ColorCodec
