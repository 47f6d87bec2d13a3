// Word-processor documents (.doc, .docx, .odt) read into rich text, for the
// import commands and for files dropped onto a page alike: the same readers,
// the same messages, the same report of what was left out.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTextDocument;

struct TQWordProcessorText
{
    std::unique_ptr<QTextDocument> text; // none when the file was not read
    QString failure; // why not, naming the file
    QStringList leftOut; // what the file holds that the text does not, one line each
};

// Whether the file is a word-processor document by its name: .doc, .docx,
// .odt, or a type that conforms to theirs; not rich text (RTF) under such
// a name.
bool isWordProcessorFile(const QString& path);

// Reads the document by its content: .docx and .odt through our reader,
// Word 97-2003 (.doc) through wv's converter in a bounded process (which
// cancelled can stop). Text without a font of its own takes defaultFont.
TQWordProcessorText readWordProcessorFile(
    const QString& path, const QFont& defaultFont, const std::function<bool()>& cancelled = {});

// "Left out of NAME: A, B." for what a file's text does not hold; empty
// when nothing was left out.
QString leftOutReport(const QString& fileName, const QStringList& leftOut);
