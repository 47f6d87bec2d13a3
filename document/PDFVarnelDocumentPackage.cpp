// Document packages: a folder "*.pdfd" with the PDF as "master.pdf" and the
// state archive "data.varnel" (page records, outline generation and
// printer's mark settings). Packages are read, never written.
#include "document/PDFVarnelDocument.h"

#include "model/PagePersistence.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/SafeFiles.h"
#include "platform/store/GeometryStrings.h"
#include "platform/store/KeyedUnarchiver.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// The largest archive read (the PDF itself is beside it).
constexpr qint64 kMaxArchiveBytes = 256 * 1024 * 1024;

// Both checks are needed: a value can be convertible to a colour by type, as a string is, and
// still give an invalid one.
QColor colorOr(const QVariant& value, const QColor& fallback)
{
    return value.canConvert<QColor>() && value.value<QColor>().isValid() ? value.value<QColor>() : fallback;
}

QList<QColor> colors(const QVariant& value)
{
    // Entries that are no valid colour are dropped and the others keep their order, so the result
    // can be shorter than the stored list. A value that is no list gives an empty one.
    QList<QColor> out;
    for (const QVariant& v : value.toList())
        if (v.canConvert<QColor>() && v.value<QColor>().isValid())
            out << v.value<QColor>();
    return out;
}

} // namespace

QString PDFVarnelDocument::packagePDFPath(const QString& packagePath)
{
    // Only builds the path; whether the file exists is not checked.
    return QDir(packagePath).filePath(QStringLiteral("master.pdf"));
}

// Reads the state archive in steps: the bytes, the page records, then the settings, which are
// collected in local copies and taken over at the end. True means that everything was applied.
// False also covers a package without an archive, which can still be opened.
bool PDFVarnelDocument::unarchiveDocumentStateFromUrl(const QUrl& url)
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    if (!pdf || !url.isLocalFile())
        return false;
    QString path = url.toLocalFile();
    // The URL may name the archive itself or the package folder: "Book.pdfd" becomes
    // "Book.pdfd/data.varnel".
    if (!QFileInfo(path).fileName().contains(QLatin1String("data.varnel")))
        path = QDir(path).filePath(QStringLiteral("data.varnel"));
    // Only a regular file is read (never a device or a pipe), within its bound.
    QString why;
    const std::optional<QByteArray> archive = plat::readRegularFile(path, kMaxArchiveBytes, &why);
    if (!archive) {
        // Logged as information only, whereas an archive that was read but cannot be decoded is a
        // warning.
        qInfo("The package's state archive %s is not read (%s); it opens without it.", qPrintable(path),
            qPrintable(why));
        return false;
    }
    plat::KeyedUnarchiver c(*archive, VRL_ExtraPDFPagePersistence::stateArchiveClasses());
    if (!c.isValid()) {
        qWarning("The state archive %s cannot be read (%s); the package opens without it.", qPrintable(path),
            qPrintable(c.errorString()));
        return false;
    }

    const auto key = [](const char* k) { return QString::fromLatin1(k); };
    // Negative numbers become 0 before the cast, because -1 as an unsigned value would be
    // 18446744073709551615. The start and end index below follow the same rule.
    const quint64 saveCount = quint64(std::max<qint64>(0, c.decodeInt64(key("saveCount"))));
    // The page records go straight into the document's pages, unlike the settings below, which
    // wait in locals for the final check.
    restorePageDataWithUnarchiver(c, *pdf);

    // Starts as a copy of the present settings, so whatever the archive does not replace keeps its
    // value. The special terms are emptied first because the stored ones replace them rather than
    // add to them.
    OutlineGenerationSettings o = m_outlineGeneration;
    o.specialTerms.clear();
    for (const QVariant& term : c.decodeObject(key("outlineGenerationSpecialTerms")).toList())
        if (term.isValid())
            o.specialTerms << term;
    o.startIndex = quint64(std::max<qint64>(0, c.decodeInt64(key("outlineGenerationStartIndex"))));
    o.endIndex = quint64(std::max<qint64>(0, c.decodeInt64(key("outlineGenerationEndIndex"))));
    o.indentationStyle = c.decodeInt32(key("outlineGenerationIndentationStyle"));
    o.pageIndexLocation = c.decodeInt32(key("outlineGenerationPageIndexLocation"));
    o.guessTargetPoints = c.decodeBool(key("guessOutlineTargetPoints"));
    o.linkHeightInset = c.decodeFloat(key("outlineGenerationLinkHeightInset"));
    o.evenPagesOffset = c.decodeFloat(key("evenPagesOffset"));
    QList<QRectF> rects;
    for (const QVariant& v : c.decodeObject(key("outlineGenerationInterestingRects")).toList())
        rects << plat::GeometryStrings::rectFromString(v.toString());
    // An empty or missing list leaves the rectangles as they were.
    if (!rects.isEmpty())
        o.interestingRects = rects;

    // Again a copy of the present settings: each of the three mark colours falls back to its
    // present value when the stored one is missing or invalid.
    VRL_PrinterMarkSettings m = printerMarkSettings();
    m.bleedMarkColor = colorOr(c.decodeObject(key("bleedMarkColor")), m.bleedMarkColor);
    m.trimMarkColor = colorOr(c.decodeObject(key("trimMarkColor")), m.trimMarkColor);
    m.registrationMarkColor = colorOr(c.decodeObject(key("registrationMarkColor")), m.registrationMarkColor);
    // The bar colours have no such fallback. A missing list leaves the bar without colours.
    m.colorBarColors = colors(c.decodeObject(key("colorBarColors")));
    m.grayBarColors = colors(c.decodeObject(key("grayBarColors")));
    // Pairs each archive key with the field it fills, so that one loop reads them all. A further
    // length needs only a row here, with the key spelled exactly as in the archive.
    const struct
    {
        const char* name;
        double VRL_PrinterMarkSettings::*field;
    } lengths[] = {
        { "tintBarSquareSize", &VRL_PrinterMarkSettings::tintBarSquareSize },
        { "tintBarMarkGap", &VRL_PrinterMarkSettings::tintBarMarkGap },
        { "tintBarPageGap", &VRL_PrinterMarkSettings::tintBarPageGap },
        { "bleedMarkHorizontalLength", &VRL_PrinterMarkSettings::bleedMarkHorizontalLength },
        { "bleedMarkVerticalLength", &VRL_PrinterMarkSettings::bleedMarkVerticalLength },
        { "bleedMarkHorizontalGap", &VRL_PrinterMarkSettings::bleedMarkHorizontalGap },
        { "bleedMarkVerticalGap", &VRL_PrinterMarkSettings::bleedMarkVerticalGap },
        { "bleedMarkHorizontalInset", &VRL_PrinterMarkSettings::bleedMarkHorizontalInset },
        { "bleedMarkVerticalInset", &VRL_PrinterMarkSettings::bleedMarkVerticalInset },
        { "trimMarkHorizontalLength", &VRL_PrinterMarkSettings::trimMarkHorizontalLength },
        { "trimMarkVerticalLength", &VRL_PrinterMarkSettings::trimMarkVerticalLength },
        { "trimMarkHorizontalGap", &VRL_PrinterMarkSettings::trimMarkHorizontalGap },
        { "trimMarkVerticalGap", &VRL_PrinterMarkSettings::trimMarkVerticalGap },
        { "trimMarkHorizontalInset", &VRL_PrinterMarkSettings::trimMarkHorizontalInset },
        { "trimMarkVerticalInset", &VRL_PrinterMarkSettings::trimMarkVerticalInset },
        { "registrationMarkInnerCircleDiameter",
            &VRL_PrinterMarkSettings::registrationMarkInnerCircleDiameter },
        { "registrationMarkOuterCircleDiameter",
            &VRL_PrinterMarkSettings::registrationMarkOuterCircleDiameter },
        { "registrationMarkCrosshairLength", &VRL_PrinterMarkSettings::registrationMarkCrosshairLength },
        { "registrationMarkPageGap", &VRL_PrinterMarkSettings::registrationMarkPageGap },
        { "registrationMarkTrimMarkGap", &VRL_PrinterMarkSettings::registrationMarkTrimMarkGap },
    };
    for (const auto& l : lengths)
        m.*l.field = c.decodeFloat(key(l.name));
    // Keeps the lowest twelve bits and drops the rest: 0x1005 becomes 0x005.
    m.drawnRegistrationMarks = unsigned(c.decodeInt64(key("drawnRegistrationMarks")) & 0xFFF);
    m.drawsBleedMarks = c.decodeBool(key("drawsBleedMarks"));
    m.drawsTrimMarks = c.decodeBool(key("drawsTrimMarks"));
    m.drawsCenterTrimMarks = c.decodeBool(key("drawsCenterTrimMarks"));
    m.drawsCenterBleedMarks = c.decodeBool(key("drawsCenterBleedMarks"));
    m.drawsRegistrationMarks = c.decodeBool(key("drawsRegistrationMarks"));
    m.fillsRegistrationMarksInnerCircle = c.decodeBool(key("fillsRegistrationMarksInnerCircle"));
    // An archive found damaged on the way answers defaults from there on:
    // the settings are kept as they were rather than zeroed.
    if (!c.isValid()) {
        qWarning("The state archive %s is damaged (%s); its settings are not applied.", qPrintable(path),
            qPrintable(c.errorString()));
        return false;
    }
    // Reached only when the archive was still valid after the last value was read. The three
    // results are therefore taken over together or not at all, and a new setting has to be decoded
    // above the check to be covered by it.
    m_saveCount = saveCount;
    m_outlineGeneration = o;
    setPrinterMarkSettings(m);
    return true;
}
