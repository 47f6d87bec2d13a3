// Keyed archiving of drawing objects: every kind is registered with the
// keyed archiver (as its archived class with the chain up to "NSObject") and
// with the unarchiver's class registry, so that page records holding drawing
// objects under "pageObjects" write and read them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <memory>

class VRL_Shape;

// Registers every kind once (safe to call any number of times, from any thread).
void VRL_registerShapeClasses();

// A drawing object as a value the keyed archiver encodes with its kind's keys.
QVariant VRL_archiveValue(const std::shared_ptr<const VRL_Shape>& shape);
// The drawing object a decoded value holds, or none.
std::shared_ptr<VRL_Shape> VRL_shapeFromValue(const QVariant& value);

// A keyed archive whose root is the array of the objects; and back (objects
// that do not decode are left out). Used by tests and the object clipboard.
QByteArray VRL_archivedShapes(const QList<std::shared_ptr<VRL_Shape>>& shapes);
QList<std::shared_ptr<VRL_Shape>> VRL_unarchivedShapes(const QByteArray& data, QString* error = nullptr);
