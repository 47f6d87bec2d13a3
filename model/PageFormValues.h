// The comma-separated form of form-field values that pages export and the
// form import reads: one record per field, "name,value" (a button gives
// "name,onStateValue,state").
//
// A field that holds a comma, a double quote or a line break is written in
// double quotes with its inner quotes doubled. The reader also takes the
// older form, in which only fields with a comma were quoted and inner quotes
// were left as they were.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace VRL_FormValues {

// The field as written: quoted when it must be.
QString quoteField(const QString& field);

// The records of the text, each a list of fields (blank lines are skipped).
QList<QStringList> parseRecords(const QString& text);

} // namespace VRL_FormValues
