#include "platform/text/Word97Document.h"

#include "platform/base/Paths.h"
#include "platform/text/WordTextBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

namespace plat::text {

using word::boundedPicture;
using word::LeftOutCounts;

namespace {

const QByteArray kOleSignature("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);

// The converter's pictures are sized at 100 pixels an inch.
constexpr double kPointsPerConverterPixel = 0.72;

QString missingConverter()
{
    return QStringLiteral("wvWare, which reads these documents, is not installed (install the Debian "
                          "package “wv”).");
}

// A text document that opens no file and no address of its own accord: the
// pictures it shows are the ones put into it beforehand.
class ConfinedTextDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Each match of the expression replaced by what the function makes of it.
QString replaceEach(const QString& text, const QRegularExpression& expression,
    const std::function<QString(const QRegularExpressionMatch&)>& fn)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = expression.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += fn(match);
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

// What the converter writes that the text should not take, or that Qt's
// reading of HTML takes otherwise than meant, mended: a line break before
// each section, spaces at the end of paragraphs, the end of a list written inside the first cell of the table
// after it, paragraphs wrapped in a paragraph and a division (their spacing
// on the division), lengths in millimetres (read as none), line heights
// of "single" lines that are smaller than the text, white backgrounds that
// would hide a page under the text, and the links of comments and revision
// marks, which lead nowhere. Comments are counted. What the converter
// writes follows the document's bytes: a table's tags are matched up to the
// next tag only, so that tags left open cost no scan of the rest of the text.
QString mendedHtml(QString html, LeftOutCounts& leftOut)
{
    static const QRegularExpression sectionBreak(QStringLiteral("<!--Section Begins--><br>"));
    static const QRegularExpression spaceAtEnd(QStringLiteral("\\s+</p>"));
    static const QRegularExpression listEndInCell(
        QStringLiteral("((?:<table[^<>]*>\\s*)?(?:<tr[^<>]*>\\s*)?<td[^<>]*>)((?:\\s*</(?:ol|ul)>)+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression millimetres(QStringLiteral("(\\d{1,9}(?:\\.\\d{1,9})?)mm\\b"));
    static const QRegularExpression paragraph(QStringLiteral(
        "<p><div name=\"[^\"]*\" align=\"[^\"]*\" style=\"([^\"]*)\">\\s*<p style=\"([^\"]*)\">"));
    static const QRegularExpression margin(QStringLiteral("margin:[^;\"]*;"));
    static const QRegularExpression lineHeight(QStringLiteral("line-height:[^;\"]*;?"));
    static const QRegularExpression whiteBackground(
        QStringLiteral("background-color:\\s*White;?|\\s*bgcolor=\"White\""));
    static const QRegularExpression markLink(
        QStringLiteral("<a href=\"#(?:comment|author)[^\"]*\"[^>]*>([^<]*)</a>"));

    html.remove(sectionBreak);
    html.replace(listEndInCell, QStringLiteral("\\2\\1"));
    html.remove(lineHeight);
    html.remove(whiteBackground);
    html = replaceEach(html, millimetres, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("%1px").arg(m.captured(1).toDouble() * 72 / 25.4, 0, 'f', 2);
    });
    html = replaceEach(html, paragraph, [](const QRegularExpressionMatch& m) {
        const QRegularExpressionMatch spacing = margin.match(m.captured(1));
        return QStringLiteral("<p style=\"%1 %2\">")
            .arg(spacing.hasMatch() ? spacing.captured() : QStringLiteral("margin: 0;"), m.captured(2));
    });
    html.replace(QLatin1String("</p></div>"), QLatin1String("</p>"));
    html.replace(spaceAtEnd, QStringLiteral("</p>"));
    html = replaceEach(html, markLink, [&](const QRegularExpressionMatch& m) {
        if (m.captured(1).startsWith(QLatin1String("[Author:")))
            leftOut.add(QStringLiteral("comment"), QStringLiteral("comments"));
        return QString();
    });
    return html;
}

// The HTML without its comments but the converter's marks of sections; a
// comment left open takes the rest.
QString withoutComments(const QString& html)
{
    static const QLatin1String open("<!--"), close("-->"), section("<!--Section Begins-->");
    QString out;
    out.reserve(html.size());
    qsizetype from = 0;
    for (qsizetype at = html.indexOf(open); at >= 0; at = html.indexOf(open, from)) {
        out += QStringView(html).mid(from, at - from);
        if (QStringView(html).mid(at).startsWith(section)) {
            out += section;
            from = at + section.size();
            continue;
        }
        const qsizetype end = html.indexOf(close, at + open.size());
        if (end < 0)
            return out;
        from = end + close.size();
    }
    out += QStringView(html).mid(from);
    return out;
}

QString attribute(const QString& tag, const QString& name)
{
    const QRegularExpression value(
        QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(name), QRegularExpression::CaseInsensitiveOption);
    return value.match(tag).captured(1);
}

// The pictures: each one the converter wrote into the folder (a plain file
// name there, not a link) is read within the bounds, put into the document
// and shown at its size; any other is left out, and counted unless it is the
// converter's mark of a picture without data.
QString takePictures(const QString& html, const QString& folder, const WordReadOptions& bounds,
    QTextDocument& document, LeftOutCounts& leftOut)
{
    static const QRegularExpression image(
        QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\.[A-Za-z0-9]{1,8}$"));
    int taken = 0;
    return replaceEach(html, image, [&](const QRegularExpressionMatch& m) -> QString {
        const QString tag = m.captured();
        const QString source = attribute(tag, QStringLiteral("src"));
        if (source == QLatin1String("StrangeNoGraphicData"))
            return {};
        const QFileInfo file(QDir(folder).filePath(source));
        if (!plainName.match(source).hasMatch() || file.isSymLink() || !file.isFile()) {
            leftOut.add(QStringLiteral("linked picture"), QStringLiteral("linked pictures"));
            return {};
        }
        if (taken >= bounds.maxPictures || file.size() > bounds.maxPictureBytes) {
            leftOut.add(QStringLiteral("picture beyond the import's limit"),
                QStringLiteral("pictures beyond the import's limit"));
            return {};
        }
        QFile data(file.filePath());
        const QImage picture
            = data.open(QIODevice::ReadOnly) ? boundedPicture(&data, bounds.maxPictureSide) : QImage();
        if (picture.isNull()) {
            const QString suffix = file.suffix().toUpper();
            leftOut.add(QStringLiteral("picture in a format that cannot be drawn (%1)").arg(suffix),
                QStringLiteral("pictures in a format that cannot be drawn (%1)").arg(suffix));
            return {};
        }
        ++taken;
        QSizeF shown(attribute(tag, QStringLiteral("width")).toDouble() * kPointsPerConverterPixel,
            attribute(tag, QStringLiteral("height")).toDouble() * kPointsPerConverterPixel);
        if (!(shown.width() > 0 && shown.height() > 0 && shown.width() < 1e5 && shown.height() < 1e5))
            shown = QSizeF(picture.size()) * 0.75; // its pixels at 96 an inch
        const QString name = QStringLiteral("word-picture:%1").arg(taken);
        document.addResource(QTextDocument::ImageResource, QUrl(name), picture);
        return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
            .arg(name)
            .arg(shown.width(), 0, 'f', 2)
            .arg(shown.height(), 0, 'f', 2);
    });
}

// The converter's HTML configuration, in the data folder beside its program.
QString converterConfiguration(const QString& program)
{
    const QFileInfo info(program);
    for (const QString& candidate : { info.absoluteDir().filePath(QStringLiteral("../share/wv/wvHtml.xml")),
             QStringLiteral("/usr/share/wv/wvHtml.xml") })
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    return {};
}

} // namespace

bool Word97Reader::looksLikeWord97(const QByteArray& head)
{
    return head.startsWith(kOleSignature);
}

Word97ReadResult Word97Reader::readConverterOutput(
    const QString& html, const QString& folder, const Word97ReadOptions& options)
{
    Word97ReadResult result;
    if (!html.contains(QLatin1String("<body"), Qt::CaseInsensitive)) {
        result.error = QStringLiteral("the converter (wvWare) gave no readable text.");
        return result;
    }
    auto document = std::make_unique<ConfinedTextDocument>();
    document->setDefaultFont(options.defaultFont);
    LeftOutCounts leftOut;
    // Comments go first: the converter's credits at the end show pictures.
    const QString mended = mendedHtml(
        takePictures(withoutComments(html), folder, options.bounds, *document, leftOut), leftOut);
    document->setHtml(mended);
    if (document->characterCount() > options.bounds.maxCharacters) {
        result.error = QStringLiteral("its text is larger than the import takes.");
        return result;
    }
    result.text = std::move(document);
    result.leftOut = leftOut.lines();
    return result;
}

Word97ReadResult Word97Reader::readFile(
    const QString& path, const Word97ReadOptions& options, const std::function<bool()>& cancelled)
{
    Word97ReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    if (file.size() > options.bounds.maxFileBytes) {
        result.error = QStringLiteral("it is too large to be read.");
        return result;
    }
    if (!looksLikeWord97(file.read(kOleSignature.size()))) {
        result.error = QStringLiteral("it is not a Word 97-2003 document.");
        return result;
    }
    file.close();
    const QString program = QFileInfo(options.converter).isAbsolute()
        ? options.converter
        : QStandardPaths::findExecutable(options.converter);
    const QString configuration = program.isEmpty() ? QString() : converterConfiguration(program);
    if (program.isEmpty() || !QFileInfo(program).isExecutable() || configuration.isEmpty()) {
        result.error = missingConverter();
        return result;
    }
    const QString temporary = Paths::privateTemp();
    QTemporaryDir folder(temporary + QStringLiteral("/word97-XXXXXX"));
    if (temporary.isEmpty() || !folder.isValid()) {
        result.error = QStringLiteral("no temporary folder could be made for its conversion.");
        return result;
    }
    // The file by its path, after the options' end; the pictures come out
    // as "picture0.png" and so on.
    const ProcessOutcome run = BoundedProcess::run(program,
        { QStringLiteral("--charset=UTF-8"), QStringLiteral("--config=") + configuration,
            QStringLiteral("--dir=") + folder.path(), QStringLiteral("--basename=picture"),
            QStringLiteral("--"), QFileInfo(path).absoluteFilePath() },
        folder.path(), options.limits, cancelled);
    switch (run.end) {
    case ProcessOutcome::End::Finished:
        if (run.exitCode != 0) {
            result.error
                = QStringLiteral("it is damaged, locked with a password, or not a Word 97-2003 document.");
            return result;
        }
        break;
    case ProcessOutcome::End::NotStarted:
        result.error = missingConverter();
        return result;
    case ProcessOutcome::End::Crashed:
        result.error
            = QStringLiteral("the converter (wvWare) stopped on it unexpectedly; it may be damaged.");
        return result;
    case ProcessOutcome::End::TimedOut:
        result.error = QStringLiteral("the converter (wvWare) took longer than %1 seconds.")
                           .arg(QString::number(options.limits.milliseconds / 1000.0, 'g', 3));
        return result;
    case ProcessOutcome::End::OutputTooLarge:
        result.error = QStringLiteral("its text is larger than the import takes.");
        return result;
    case ProcessOutcome::End::Cancelled:
        result.error = QStringLiteral("the import was cancelled.");
        return result;
    }
    return readConverterOutput(QString::fromUtf8(run.output), folder.path(), options);
}

} // namespace plat::text
