// Decoders for the Foundation and AppKit classes found in keyed archives:
//   NSString, NSMutableString          -> QString
//   NSNumber                           -> qint64, double or bool
//   NSData, NSMutableData              -> QByteArray
//   NSArray, NSMutableArray, NSSet,
//   NSMutableSet, NSOrderedSet         -> QVariantList
//   NSDictionary, NSMutableDictionary  -> QVariantMap (keys as strings)
//   NSDate                             -> QDateTime (UTC)
//   NSURL                              -> QUrl
//   NSValue (point, size, rect, range) -> QPointF, QSizeF, QRectF, StringRange
//   NSNull                             -> none
//   NSColor                            -> QColor
//   NSBezierPath                       -> BezierPath
//   NSFont                             -> FontDescriptor
//   NSParagraphStyle, NSTextTab        -> ParagraphStyle, TextTab
//   NSAttributedString, NSTextStorage  -> AttributedString
//   NSImage, NSBitmapImageRep,
//   NSPDFImageRep, NSEPSImageRep       -> ArchivedImage, ImageRepData
#pragma once

#include "platform/store/CocoaTypes.h"
#include "platform/store/GeometryStrings.h"

#include <QColor>

#include <optional>

namespace plat {

class KeyedClassRegistry;
class KeyedUnarchiver;

void registerCocoaDecoders(KeyedClassRegistry& registry);

// The colour of the current object of an unarchiver positioned on an NSColor
// (used by the NSColor decoder and by program classes that embed colours).
std::optional<QColor> decodeNSColor(KeyedUnarchiver& coder);

// The text forms of colour components inside NSColor archives ("1 0.5 0"),
// parsed leniently; trailing NUL bytes are ignored.
QList<double> parseColorComponents(const QByteArray& text);

} // namespace plat
