/*
 * Turns a file on disk into a text document, and works out how a text document divides into pages
 * of a given box size. Reading chooses its road by folder, word-processor format, leading bytes
 * and suffix, in that order, and hands back one result that carries the text, a failure message
 * and what was left out. Page division lays out a copy the way a text box would and reports
 * character positions, which hold for the source too because the copy has the same characters.
 */
#include "commands/DocumentImports.h"
#include "commands/RichTextReader.h"
#include "foundation/WordProcessorFiles.h"
#include "platform/base/SafeFiles.h"
#include "platform/l10n/Strings.h"
#include "platform/text/MarkupDocument.h"
#include "platform/text/Rtf.h"
#include "shapes/TextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <optional>

namespace VRL_DocumentImports {

namespace {

// Text files beyond this size are refused rather than laid out.
constexpr qint64 kMaxTextFileBytes = 64LL * 1024 * 1024;

QString tr(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// A byte-order mark decides; without one UTF-8 when the bytes are valid
// UTF-8, else Latin-1 (every byte is a character there). Text holding a
// NUL character is binary data, not text: none.
std::optional<QString> decodedText(const QByteArray& bytes)
{
    QString text;
    bool decoded = false;
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        text = decoder(bytes);
        decoded = !decoder.hasError();
    }
    // Also reached when a byte-order mark was found but the bytes did not decode by it, so such a
    // file is still tried as UTF-8 and then Latin-1.
    if (!decoded) {
        QStringDecoder utf8(QStringConverter::Utf8);
        text = utf8(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
    }
    // Tested on characters, not bytes: UTF-16 text with a byte-order mark is full of zero bytes
    // yet passes. The same text without the mark, such as the bytes 41 00, is valid UTF-8 with a
    // NUL in it and is refused.
    if (text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

} // namespace

// Failures come back in the result's failure text, naming the file or folder the caller gave. The
// cancelled callback reaches only the word-processor reader; the other roads run to their end.
ReadText readTextFile(const QString& path, const std::function<bool()>& cancelled)
{
    ReadText read;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString suffix = info.suffix().toLower();
    QString file = path;
    // An RTFD folder keeps its text in "TXT.rtf".
    if (info.isDir()) {
        // From here on file is what gets opened, while name and suffix still describe the folder,
        // so messages show the name the user picked.
        file = QDir(path).filePath(QStringLiteral("TXT.rtf"));
        if (suffix != QLatin1String("rtfd") || !QFileInfo(file).isFile()) {
            read.failure = tr("The file %1 could not be read as text.").arg(name);
            return read;
        }
    }
    if (isWordProcessorFile(path)) {
        TQWordProcessorText word
            = readWordProcessorFile(path, QFont(QStringLiteral("Helvetica"), 12), cancelled);
        read.text = std::move(word.text);
        read.failure = word.failure;
        read.leftOut = word.leftOut;
        return read;
    }
    // A regular file only (a pipe is never waited for), within the bound.
    if (QFileInfo(file).size() > kMaxTextFileBytes && QFileInfo(file).isFile()) {
        read.failure = tr("The file %1 is too large to be imported as text.").arg(name);
        return read;
    }
    const std::optional<QByteArray> contents = plat::readRegularFile(file, kMaxTextFileBytes);
    if (!contents) {
        read.failure = tr("The file %1 could not be read as text.").arg(name);
        return read;
    }
    const QByteArray& bytes = *contents;
    auto text = std::make_unique<QTextDocument>();
    text->setDefaultFont(QFont(QStringLiteral("Helvetica"), 12));
    // The leading bytes count for more than the suffix: rich text saved as .txt is still read as
    // rich text.
    if (bytes.startsWith("{\\rtf")) {
        if (!VRL_RichTextReader::read(bytes, *text)) {
            read.failure = tr("The file %1 could not be read as rich text.").arg(name);
            return read;
        }
        read.leftOut = plat::text::RtfReader::leftOut(bytes);
    } else if (suffix == QLatin1String("rtf") || suffix == QLatin1String("rtfd")) {
        // A file that claims to be rich text but lacks the header is refused, as the plain-text
        // road below would otherwise take it.
        read.failure = tr("The file %1 could not be read as rich text.").arg(name);
        return read;
    } else if (const std::optional<QString> decoded = decodedText(bytes); !decoded) {
        read.failure = tr("The file %1 is not text.").arg(name);
        return read;
    } else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")
        || suffix == QLatin1String("md") || suffix == QLatin1String("markdown")) {
        // Pictures only from inside the file or its own folder; what else it
        // links to is listed as left out.
        const bool html = suffix.startsWith(QLatin1String("htm"));
        // The default font is handed over because readMarkup returns a new document that replaces
        // the one prepared above.
        text = plat::text::readMarkup(*decoded,
            html ? plat::text::MarkupKind::Html : plat::text::MarkupKind::Markdown, info.absolutePath(),
            text->defaultFont(), &read.leftOut);
    } else {
        text->setPlainText(*decoded);
    }
    read.text = std::move(text);
    return read;
}

QList<TextPageRange> textPageRanges(const QTextDocument& source, const QSizeF& box)
{
    QList<TextPageRange> pages;
    if (source.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return pages;
    // Laid out as the text box lays out its text.
    std::unique_ptr<QTextDocument> text(source.clone());
    // The device sets the resolution fonts are measured at, so another one could break lines
    // elsewhere and shift the page ranges.
    text->documentLayout()->setPaintDevice(VRL_TextBox::pageLayoutDevice());
    text->setDocumentMargin(0);
    QTextOption option = text->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setDefaultTextOption(option);
    // The padding is added on both sides: a box 200 wide with a padding of 5 gives a layout width
    // of 210.
    text->setTextWidth(box.width() + 2 * VRL_TextBox::lineFragmentPadding());
    QAbstractTextDocumentLayout* layout = text->documentLayout();

    TextPageRange page;
    double top = 0;
    bool pageHasLines = false;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        const double blockTopMargin = block.blockFormat().topMargin();
        const int blockEnd = block.position() + block.length() - 1;
        if (!lines || lines->lineCount() == 0)
            continue;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double lineTop = blockRect.top() + line.y();
            const double lineBottom = lineTop + line.height();
            const int start = block.position() + line.textStart();
            // A page's text starts a paragraph there, with the paragraph's
            // top margin above its first line.
            if (pageHasLines && lineBottom - top > box.height()) {
                // Without the pageHasLines test, a line taller than the box would close a page
                // that holds nothing; instead it gets a page to itself.
                pages << page;
                page = TextPageRange { start, start };
                // Page offsets are measured from here. For a line at 300 with a top margin of 12,
                // top becomes 288, leaving 88 of a 100-high box for lines.
                top = lineTop - blockTopMargin;
                pageHasLines = false;
            }
            pageHasLines = true;
            // The end is exclusive and leaves out the paragraph separator: "Hello" at position 10
            // has block length 6, so the end is 15.
            page.end = i + 1 == lines->lineCount() ? blockEnd : start + line.textLength();
        }
    }
    // Pages are added to the list only when the next one opens, so the last one is added here.
    if (pageHasLines)
        pages << page;
    return pages;
}

} // namespace VRL_DocumentImports
