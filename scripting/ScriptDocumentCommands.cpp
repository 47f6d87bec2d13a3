// The document commands of scripts: sort the pages, save, deskew, recognise
// text and refresh. Each calls the operation the window's menu calls.
#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrController.h"
#include "ocr/TesseractWrapper.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/SavePanel.h"
#include "platform/undo/UndoManager.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjects.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <cmath>
#include <memory>

namespace VRL_ScriptCommands {

namespace {

PDFVarnelDocument* documentOf(Call& call)
{
    PDFVarnelDocument* document = static_cast<VRL_ScriptDocument&>(call.receiver).document();
    if (!document)
        call.engine.raise(VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The document is no longer open."));
    return document;
}

// ---- sort -----------------------------------------------------------------------------------------

QJSValue sortPages(Call& call)
{
    PDFVarnelDocument* document = documentOf(call);
    if (!document)
        return {};
    const auto by = codeArgument(call.arguments.value(QStringLiteral("by")));
    QString key;
    if (by == QLatin1String("LblS"))
        key = QStringLiteral("label");
    else if (by == QLatin1String("SNmS"))
        key = QStringLiteral("sourceName");
    if (key.isEmpty()) {
        // The sort knows no other key: nothing is reordered.
        call.engine.raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Invalid sort key."));
        return {};
    }
    const bool ascending
        = codeArgument(call.arguments.value(QStringLiteral("direction"))) != QLatin1String("srtD");
    document->sortPagesByKey(key, ascending);
    return {};
}

// ---- save -----------------------------------------------------------------------------------------

// Saves and waits for the save's end (it may write on a worker); errors
// are not shown in alerts, the script reports them: the text of a failure
// (the path and the reason), none on success.
std::optional<QString> saveAndWait(PDFVarnelDocument& document, const QUrl& url, const QString& type,
    plat::Document::SaveOperation operation)
{
    // The script's changes so far are one step of their own, closed before
    // the write so that the document counts them as saved.
    plat::UndoManager* um = document.undoManager();
    const bool grouped = um && um->groupingLevel() > 0;
    if (grouped)
        um->endUndoGrouping();
    auto result = std::make_shared<std::optional<bool>>();
    waitUntilDone([&](std::function<void()> done) {
        document.saveToUrl(
            url, type, operation,
            [result, done](bool ok) {
                *result = ok;
                done();
            },
            false);
    });
    if (grouped && um)
        um->beginUndoGrouping();
    if (result->value_or(false))
        return std::nullopt;
    const plat::Error error = document.lastSaveError();
    const QString why = !error.localizedFailureReason.isEmpty() ? error.localizedFailureReason
        : !error.localizedDescription.isEmpty()                 ? error.localizedDescription
        : result->has_value() ? QStringLiteral("the file could not be written.")
                              : QStringLiteral("the save did not end.");
    return QStringLiteral("Unable to %1 %2: %3")
        .arg(operation == plat::Document::SaveOperation::SaveTo ? QStringLiteral("export to")
                                                                : QStringLiteral("save"),
            url.toLocalFile(), why);
}

QJSValue save(Call& call)
{
    PDFVarnelDocument* document = documentOf(call);
    if (!document)
        return {};
    const QVariantMap& args = call.arguments;
    const bool hasFile = args.contains(QStringLiteral("File"));
    const bool hasType = args.contains(QStringLiteral("FileType"));
    const auto invalid = [&](const char* message) {
        call.engine.raise(VRL_ScriptEngine::kInvalidArgument, QString::fromUtf8(message));
        return QJSValue();
    };
    // A key the command does not know (a misspelt "file") would else save
    // over the document's own file.
    for (auto it = args.constBegin(); it != args.constEnd(); ++it)
        if (it.key() != QLatin1String("File") && it.key() != QLatin1String("FileType")) {
            call.engine.raise(VRL_ScriptEngine::kInvalidArgument,
                QStringLiteral("Invalid argument key \"%1\": save takes File and FileType.").arg(it.key()));
            return {};
        }
    if (!hasFile && !hasType) {
        // The plain Save of the document's own file.
        if (document->fileUrl().isEmpty())
            return invalid("Missing file argument.");
        if (const auto failed = saveAndWait(
                *document, document->fileUrl(), document->fileType(), plat::Document::SaveOperation::Save)) {
            call.engine.raise(8, *failed);
            return {};
        }
        return true;
    }
    if (!hasFile)
        return invalid("Missing file argument.");
    const auto file = fileArgument(args.value(QStringLiteral("File")));
    if (!file)
        return invalid("The file is not a file or alias.");
    const QString type = hasType ? args.value(QStringLiteral("FileType")).toString() : document->fileType();
    const QString expected = plat::SavePanel::extensionsForType(type).value(0);
    QString path = *file;
    if (QFileInfo(path).suffix().isEmpty() && !expected.isEmpty()) {
        if (!path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.');
        path += expected;
    }
    if (expected.isEmpty() || QFileInfo(path).suffix() != expected
        || !document->writableTypes().contains(type))
        return invalid("Invalid file extension for this file type.");
    const QUrl url = QUrl::fromLocalFile(path);
    const auto failed = saveAndWait(*document, url, type,
        hasType ? plat::Document::SaveOperation::SaveTo : plat::Document::SaveOperation::SaveAs);
    if (failed)
        call.engine.raise(8, *failed);
    return {};
}

// ---- deskew and refresh -------------------------------------------------------------------------

// Straightens the selected pages (the page shown when none is selected) and
// waits for the turns: a save or export that follows in the script, or the
// end of a batch run, finds the pages straight. The turns join the script's
// undo step.
QJSValue deskew(Call& call)
{
    PDFVarnelDocument* document = documentOf(call);
    if (!document)
        return {};
    // The document's deskew action, told when the pages have turned.
    waitUntilDone([document](std::function<void()> done) { document->deskewPages(std::move(done)); });
    return {};
}

// Straightens this page alone, by the skew measured on its media box, and
// waits for the turn (one change of the script's undo step).
QJSValue deskewPage(Call& call)
{
    auto& receiver = static_cast<VRL_ScriptPage&>(call.receiver);
    PDFVarnelDocument* document = receiver.document();
    const std::shared_ptr<VRL_PDFPage> page = receiver.page();
    if (!document || !page || !page->document() || !call.engine.documents().contains(document)) {
        call.engine.raise(
            VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The page is no longer in its document."));
        return {};
    }
    waitUntilDone([document, page](std::function<void()> done) {
        document->queueAutoDeskewPages({ page }, plat::PDFDisplayBox::Media, true, std::move(done));
    });
    return {};
}

QJSValue refresh(Call& call)
{
    if (VRL_PDFView* canvas = canvasOf(documentOf(call)))
        canvas->layoutDocumentView();
    return {};
}

// ---- text recognition --------------------------------------------------------------------------

const QList<std::pair<const char*, const char*>>& languageCodes()
{
    static const QList<std::pair<const char*, const char*>> table {
        { "OPOR", "por" },
        { "oDAN", "dan" },
        { "oDAF", "dan-frak" },
        { "oDE ", "deu" },
        { "oDEF", "deu-frak" },
        { "oENG", "eng" },
        { "oESP", "spa" },
        { "oFRN", "fra" },
        { "oGRA", "grc" },
        { "oGRK", "ell" },
        { "oITA", "ita" },
        { "oNLD", "nld" },
        { "oNOR", "nor" },
        { "oSWE", "swe" },
    };
    return table;
}

QJSValue recognizeText(Call& call)
{
    PDFVarnelDocument* document = documentOf(call);
    if (!document)
        return {};
    const QVariantMap& args = call.arguments;
    const plat::UserDefaults& defaults = plat::UserDefaults::standard();
    VRL_OCRRequest request;
    const auto pages = codeArgument(args.value(QStringLiteral("pagesType")));
    request.affectedPagesType = pages == QLatin1String("curP") ? VRL_OCRRequest::ShownPage
        : pages == QLatin1String("selP")                       ? VRL_OCRRequest::SelectedPages
                                                               : VRL_OCRRequest::AllPages;
    if (args.contains(QStringLiteral("ocrLanguages"))) {
        request.languages.clear();
        for (const QVariant& item : args.value(QStringLiteral("ocrLanguages")).toList()) {
            const auto code = codeArgument(item);
            for (const auto& [c, language] : languageCodes())
                if (code == QLatin1String(c))
                    request.languages << QString::fromLatin1(language);
        }
        if (request.languages.isEmpty()) {
            call.engine.raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("No known OCR language."));
            return {};
        }
    } else {
        request.languages = VRL_OCRRequest::fromDefaults().languages;
    }
    request.targetOperation
        = codeArgument(args.value(QStringLiteral("ocrTarget"))) == QLatin1String("ocRO") ? 1 : 0;
    // The resolution factor: a code, or a whole number bounded as the
    // engine bounds its page images.
    unsigned factor = 1;
    const QVariant dpi = args.value(QStringLiteral("targetDPIFactor"));
    if (const auto code = codeArgument(dpi); code && dpi.typeId() == QMetaType::QString) {
        factor = *code == QLatin1String("oPRh") ? 3 : *code == QLatin1String("oPRm") ? 2 : 1;
    } else if (dpi.isValid() && !dpi.isNull()) {
        const double n = dpi.toDouble();
        factor = unsigned(std::clamp(
            std::isfinite(n) ? std::trunc(n) : 1.0, 1.0, double(VRL_TesseractWrapper::kScaleFactor)));
    }
    request.targetDPIFactor = factor;
    request.autoDeskew = args.value(QStringLiteral("autoDeskew")).toBool();
    // The filters; contrast is kept at tenths, as the set-up sheet stores it.
    const auto number = [&](const char* key, double fallback) {
        const QVariant v = args.value(QLatin1String(key));
        return v.isValid() && !v.isNull() ? v.toDouble() : fallback;
    };
    // A filter that is no number would recognise nothing in silence (a NaN
    // brightness leaves no page to read); the threshold is a grey level.
    for (const char* key : { "gamma", "contrast", "bgThreshold" }) {
        const double v = number(key, 0);
        const bool grey = QLatin1String(key) != QLatin1String("bgThreshold") || (v >= 0 && v <= 255);
        if (!std::isfinite(v) || !grey) {
            call.engine.raise(VRL_ScriptEngine::kInvalidArgument,
                QStringLiteral("Invalid value for %1: %2.")
                    .arg(QLatin1String(key),
                        grey ? QStringLiteral("it must be a finite number")
                             : QStringLiteral("it must be a number from 0 to 255")));
            return {};
        }
    }
    request.filters = {
        { QStringLiteral("gamma"),
            double(float(number("gamma", defaults.doubleFor(QStringLiteral("VRL_OCRPrepGamma"))))) },
        { QStringLiteral("contrast"),
            number("contrast", defaults.doubleFor(QStringLiteral("VRL_OCRPrepContrast"))) },
        { QStringLiteral("bgThreshold"),
            qint64(number("bgThreshold",
                double(defaults.integerFor(QStringLiteral("VRL_OCRPrepBackgroundThreshold"))))) },
    };
    request.displayBoxes = { 0 };
    // A script's run goes straight to its result: no correction pass. The
    // user's own choice for the set-up sheet stays as it is.
    request.allowCorrections = false;
    VRL_OCRController* controller = VRL_OCRController::install(document);
    // The command answers once the pages are finalised, as deskew does: a
    // save that follows in the script writes the recognised words, and a
    // batch run does not quit while the pages are being recognised.
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    QPointer<VRL_OCRController> watched(controller);
    // The mode ends with the finalisation, or with a run that failed.
    const auto ended = [watched] { return !watched || !watched->ocrModeActive(); };
    const auto quitWhenEnded = [waiting, ended] {
        if (waiting && ended())
            waiting->quit();
    };
    QObject::connect(controller, &VRL_OCRController::finalized, &loop, quitWhenEnded);
    QObject::connect(controller, &VRL_OCRController::runFinished, &loop, quitWhenEnded);
    QObject::connect(controller, &QObject::destroyed, &loop, [waiting] {
        if (waiting)
            waiting->quit();
    });
    if (!controller->userDidRequestOCR(request)) {
        call.engine.raise(-31003, QStringLiteral("Text recognition could not start: the document is busy."));
        return {};
    }
    if (!ended())
        runWaitLoop(loop);
    if (watched && !watched->lastError().isEmpty())
        call.engine.raise(-31003, watched->lastError());
    return {};
}

} // namespace

QList<Command> documentCommands()
{
    const QString document = QStringLiteral("document");
    return {
        { document, QStringLiteral("sortPages"), sortPages },
        { document, QStringLiteral("save"), save },
        { document, QStringLiteral("deskew"), deskew },
        { QStringLiteral("page"), QStringLiteral("deskew"), deskewPage },
        { document, QStringLiteral("recognizeText"), recognizeText },
        { document, QStringLiteral("refresh"), refresh },
    };
}

} // namespace VRL_ScriptCommands
