// The export command of scripts: the document, or pages of it, as PDF (also
// split into even and odd pages, groups of pages or one file per outline
// entry), its text, its text spoken into an audio file, or its pages as
// image files — through the same exporters as the window's export commands,
// without their panels. Without an export type, the destination's extension
// chooses it (PDF for an extension no type has). Every export answers only once its files are written
// (1, or the number of image files) or throws the failure.
#include "commands/DocumentExports.h"
#include "commands/SpokenAudioExport.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/FilePanel.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjects.h"
#include "scripting/ScriptValues.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <memory>

namespace VRL_ScriptCommands {

namespace {

namespace Exports = VRL_DocumentExports;
namespace SV = VRL_ScriptValues;

constexpr int kInvalidKey = -31000;
constexpr int kWriteFailed = -31001;
constexpr int kNoPDF = -31002;

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

QString failurePrefix()
{
    return text("An error occurred while trying to export the master file");
}

enum class Kind { PDF, Bitmap, Text, Audio };

struct ExportType
{
    const char* code;
    Kind kind;
    QStringList accepted;
    const char* added;
    int imageType; // the bitmap type, -1 for none
};

const QList<ExportType>& exportTypes()
{
    static const QList<ExportType> table {
        { "xpPD", Kind::PDF, { "pdf" }, "pdf", -1 },
        { "xpTF", Kind::Bitmap, { "tiff", "tif", "TIFF", "TIF" }, "tiff", 0 },
        { "xpBM", Kind::Bitmap, { "bmp", "BMP" }, "bmp", 1 },
        { "xpGF", Kind::Bitmap, { "gif", "GIF" }, "gif", 2 },
        { "xpJP", Kind::Bitmap, { "jpg", "JPG", "JPEG", "jpeg" }, "jpg", 3 },
        { "xpPG", Kind::Bitmap, { "png", "PNG" }, "png", 4 },
        { "xpJ2", Kind::Bitmap, { "JP2", "jp2" }, "jp2", 5 },
        { "xpRT", Kind::Text, { "rtf", "RTF" }, "rtf", -1 },
        { "xpPT", Kind::Text, { "txt", "TXT" }, "txt", -1 },
        { "xpSP", Kind::Audio, { "aif", "aiff" }, "aiff", -1 },
    };
    return table;
}

const QStringList& argumentKeys()
{
    static const QStringList keys { QStringLiteral("to"), QStringLiteral("exportType"),
        QStringLiteral("pageRanges"), QStringLiteral("groupSize"), QStringLiteral("splitting"),
        QStringLiteral("explodeByOutlines"), QStringLiteral("appendingFirstPageOfNextOutline"),
        QStringLiteral("DPI"), QStringLiteral("displayBox") };
    return keys;
}

} // namespace

// Page numbers (from 1) of range strings: "n", or "a-b" for a to b (nothing
// when b < a). Ends are clamped to 1 … pageCount first, so a wide range costs
// no more than the document has pages; numbers outside the document are left
// out.
QList<qint64> pageNumbersOfRanges(const QStringList& ranges, qint64 pageCount)
{
    QList<qint64> numbers;
    for (const QString& item : ranges) {
        const QString range = item.trimmed();
        const qsizetype dash = range.indexOf(QLatin1Char('-'), 1);
        bool okA = false;
        bool okB = false;
        if (dash < 0) {
            const qint64 n = range.toLongLong(&okA);
            if (okA && n >= 1 && n <= pageCount)
                numbers << n;
            continue;
        }
        qint64 a = range.left(dash).trimmed().toLongLong(&okA);
        qint64 b = range.mid(dash + 1).trimmed().toLongLong(&okB);
        if (!okA || !okB || b < a || b < 1 || a > pageCount)
            continue;
        a = std::max<qint64>(a, 1);
        b = std::min(b, pageCount);
        for (qint64 n = a; n <= b; ++n)
            numbers << n;
    }
    return numbers;
}

namespace {

QJSValue exportDocument(Call& call)
{
    VRL_ScriptEngine& engine = call.engine;
    PDFVarnelDocument* document = static_cast<VRL_ScriptDocument&>(call.receiver).document();
    if (!document) {
        engine.raise(VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The document is no longer open."));
        return {};
    }
    const QVariantMap& args = call.arguments;
    VRL_DocumentWorkingSettings& settings = document->workingSettings();

    // 1. The arguments; the resolution is kept at once, whatever follows.
    QString invalidKey;
    for (auto it = args.constBegin(); it != args.constEnd(); ++it) {
        if (!argumentKeys().contains(it.key())) {
            if (invalidKey.isEmpty())
                invalidKey = it.key();
            continue;
        }
        if (it.key() == QLatin1String("DPI")) {
            const double dpi = it.value().toDouble();
            settings.exportBitmapDPIValue
                = std::isfinite(dpi) && dpi > 0 ? quint64(std::trunc(std::min(dpi, 1e9))) : 0;
        }
    }
    if (!invalidKey.isEmpty()) {
        engine.raise(kInvalidKey, failurePrefix() + text(": Invalid argument key \"%1\".").arg(invalidKey));
        return {};
    }
    const auto destination = fileArgument(args.value(QStringLiteral("to")));
    if (!destination) {
        engine.raise(VRL_ScriptEngine::kInvalidArgument,
            args.contains(QStringLiteral("to")) ? QStringLiteral("The file is not a file or alias.")
                                                : QStringLiteral("Missing file argument."));
        return {};
    }
    // The box page images show (a box code): the window's without one, or
    // the crop box in a document without window, as a window opens it.
    std::optional<plat::PDFDisplayBox> box;
    if (args.contains(QStringLiteral("displayBox"))) {
        const auto value = SV::boxCodes().valueFor(
            codeArgument(args.value(QStringLiteral("displayBox"))).value_or(QString()));
        if (!value) {
            engine.raise(VRL_ScriptEngine::kInvalidArgument,
                QStringLiteral("Invalid value for displayBox: one of Embx, Ecbx, Ebbx, Etbx, Eabx."));
            return {};
        }
        box = plat::PDFDisplayBox(*value);
    }
    const bool typed = args.contains(QStringLiteral("exportType"));
    const ExportType* type = &exportTypes().first();
    if (typed) {
        const auto code = codeArgument(args.value(QStringLiteral("exportType")));
        type = nullptr;
        for (const ExportType& t : exportTypes())
            if (code == QLatin1String(t.code))
                type = &t;
        if (!type) {
            engine.raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Invalid export type."));
            return {};
        }
    }

    // 2. The extension: checked against the type, or the type's added;
    // without a type, the type whose extension the destination has (PDF
    // for any other).
    QString path = *destination;
    const QString extension = QFileInfo(path).suffix();
    if (!typed && !extension.isEmpty())
        for (const ExportType& t : exportTypes())
            if (t.accepted.contains(extension))
                type = &t;
    if (extension.isEmpty()) {
        if (!path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.');
        path += QLatin1String(type->added);
    } else if (typed && !type->accepted.contains(extension)) {
        engine.raise(
            VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Invalid file extension for this file type."));
        return {};
    }
    if (type->imageType >= 0)
        settings.imageType = quint64(type->imageType);

    // 3. The PDF.
    const auto pdf = document->sourcePDFDocument();
    if (!pdf) {
        engine.raise(kNoPDF, failurePrefix() + text(": The requested PDF document does not exist."));
        return {};
    }
    const auto failed = [&](const VRL_FilesOutcome& outcome) {
        QString detail = outcome.failures.join(QLatin1Char('\n'));
        if (detail.isEmpty() && !outcome.error.isNull())
            detail = outcome.error.localizedDescription + QLatin1Char(' ') + outcome.error.informativeText();
        engine.raise(kWriteFailed,
            failurePrefix() + text(": Failed to save file.")
                + (detail.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + detail.trimmed()));
        return QJSValue(0);
    };

    // 4-5. PDF exports.
    if (type->kind == Kind::PDF) {
        const bool splitting = args.value(QStringLiteral("splitting")).toBool();
        const qint64 groupSize = args.value(QStringLiteral("groupSize")).toLongLong();
        const bool byOutlines = args.value(QStringLiteral("explodeByOutlines")).toBool();
        if (!splitting && groupSize <= 0 && !byOutlines) {
            VRL_FilesOutcome outcome;
            if (args.contains(QStringLiteral("pageRanges"))) {
                QList<qint64> indexes;
                for (qint64 n : pageNumbersOfRanges(
                         args.value(QStringLiteral("pageRanges")).toStringList(), pdf->pageCount()))
                    indexes << n - 1;
                outcome = Exports::exportPageSequence(*document, indexes, path);
            } else {
                // The document's own PDF, as Save writes it.
                QString reason;
                outcome.ok = document->writePDFDocument(*pdf, path, &reason);
                if (!outcome.ok)
                    outcome.failures << QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
            }
            return outcome.ok ? QJSValue(1) : failed(outcome);
        }
        QJSValue result(0);
        if (splitting) {
            const VRL_FilesOutcome outcome = Exports::exportEvenOdd(*document, path, true);
            if (!outcome.ok)
                return failed(outcome);
        }
        if (groupSize > 0) {
            const VRL_FilesOutcome outcome
                = Exports::explode(*document, path, quint64(groupSize), 1, false, true);
            return outcome.ok ? QJSValue(1) : failed(outcome);
        }
        if (byOutlines) {
            const bool append = args.contains(QStringLiteral("appendingFirstPageOfNextOutline"))
                ? args.value(QStringLiteral("appendingFirstPageOfNextOutline")).toBool()
                : plat::UserDefaults::standard().boolFor(QStringLiteral("VRL_AppendFirstPageOfNextOutline"));
            if (args.contains(QStringLiteral("appendingFirstPageOfNextOutline")))
                plat::UserDefaults::standard().setBool(
                    QStringLiteral("VRL_AppendFirstPageOfNextOutline"), append);
            // The files go into a folder named after the destination.
            const QFileInfo info(path);
            const QString folder = info.dir().filePath(info.completeBaseName());
            if (!QDir().mkpath(folder)) {
                VRL_FilesOutcome outcome;
                outcome.failures << folder;
                return failed(outcome);
            }
            const auto plan = VRL_ExportNames::outlineGroups(
                folder, Exports::outlineRows(*document), {}, pdf->pageCount(), append);
            VRL_FilesOutcome outcome = Exports::explodeOutlines(*document, plan, true);
            if (plan.groups.isEmpty())
                outcome.ok = false;
            outcome.failures += plan.skipped;
            return outcome.ok ? QJSValue(1) : failed(outcome);
        }
        return result;
    }

    // 6. Text and spoken audio.
    if (type->kind == Kind::Text) {
        const auto format = QLatin1String(type->code) == QLatin1String("xpRT") ? Exports::TextFormat::Rich
                                                                               : Exports::TextFormat::Plain;
        settings.textExportFormat = format == Exports::TextFormat::Rich ? 1 : 0;
        // The exporter's own extension (".txt", ".rtf") replaces a capital one.
        const VRL_FilesOutcome outcome
            = Exports::exportText(*document, path, format, Exports::TextSource::All, nullptr);
        return outcome.ok ? QJSValue(1) : failed(outcome);
    }
    if (type->kind == Kind::Audio) {
        auto written = std::make_shared<std::optional<bool>>();
        waitUntilDone([&](std::function<void()> done) {
            VRL_SpokenAudioExport::install(document)->speakToURL(path, [written, done](bool ok) {
                *written = ok;
                done();
            });
        });
        if (written->value_or(false) && QFileInfo(path).size() > 0)
            return 1;
        VRL_FilesOutcome outcome;
        outcome.failures << QFileInfo(path).fileName();
        return failed(outcome);
    }

    // 7. Page images: the pages of the ranges given, else the pages
    // selected in the page list, else every page, at the resolution asked
    // for (72 without one), bounded by the largest page image the PDF layer
    // makes.
    if (!args.contains(QStringLiteral("DPI")) || settings.exportBitmapDPIValue == 0)
        settings.exportBitmapDPIValue = 72;
    std::set<qint64> indexes;
    if (args.contains(QStringLiteral("pageRanges"))) {
        for (qint64 n :
            pageNumbersOfRanges(args.value(QStringLiteral("pageRanges")).toStringList(), pdf->pageCount()))
            indexes.insert(n - 1);
        if (indexes.empty()) {
            engine.raise(VRL_ScriptEngine::kInvalidArgument,
                QStringLiteral("Invalid value for pageRanges: it names no page of the document."));
            return {};
        }
    } else {
        for (qint64 i : document->selectedPageIndexes())
            indexes.insert(i);
    }
    if (indexes.empty())
        for (qint64 i = 0; i < pdf->pageCount(); ++i)
            indexes.insert(i);
    const int maximum = std::max(1, Exports::maximumBitmapResolution(*document, indexes, box));
    const int dpi = int(std::min<quint64>(settings.exportBitmapDPIValue, quint64(maximum)));
    const QFileInfo info(path);
    const QString base = info.dir().filePath(info.completeBaseName());
    const VRL_FilesOutcome outcome = Exports::exportBitmaps(
        *document, indexes, base, VRL_PDFPage::BitmapType(settings.imageType), dpi, false, true, {}, box);
    if (!outcome.ok)
        return failed(outcome);
    return QJSValue(int(outcome.written.size()));
}

} // namespace

QList<Command> exportCommands()
{
    return { { QStringLiteral("document"), QStringLiteral("export"), exportDocument } };
}

} // namespace VRL_ScriptCommands
