/*
 * Decides whether a path chosen in a file panel may be used. install hooks a validator into the
 * panel; at each confirmation it gathers a fresh context from the document and its save options
 * and hands it to confirm, which checks the file name and, on an empty answer, beeps and opens an
 * alert. The prompt picks the rule and is compared with translated words, so callers must pass it
 * in the same translation.
 */
#include "document/PanelNameCheck.h"

#include "document/PDFVarnelDocument.h"
#include "document/SaveOptions.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FilePanel.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace VRL_PanelNameCheck {

namespace {

QString tr(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

} // namespace

QString validateFileName(const QString& name, const QString& prompt, const Context& context)
{
    if (context.ignoreSafety)
        return name;
    if (prompt == tr("Explode")) {
        // The name of the first file of the explode that exists in the
        // folder, else that of the last file.
        const quint64 p = std::max<quint64>(context.pagesPerFile, 1);
        const qint64 n = context.pageCount;
        QString built;
        // Each file takes p pages, and p is at least 1 so that the loop moves on. For "Name" with
        // 8 pages at 3 per file the names tried are "Name 1-3", "Name 4-6" and "Name 7-8", the
        // last range cut off at the page count. At 1 per file there is no range, just "Name 1".
        for (qint64 s = 0;; s += qint64(p)) {
            const QString range
                = p < 2 ? QString() : QStringLiteral("-%1").arg(std::min<qint64>(s + qint64(p), n));
            built = QStringLiteral("%1 %2%3").arg(name).arg(s + 1).arg(range);
            if (QFileInfo::exists(QDir(context.folder).filePath(built + QStringLiteral(".pdf")))
                || s + qint64(p) + 1 >= n)
                break;
        }
        return built;
    }
    // The odd name is returned without a look at the disk: it is the answer whenever the even file
    // does not exist.
    if (prompt == tr("Split")) {
        const QString even = QStringLiteral("%1 %2").arg(name, tr("[Even Pages]"));
        if (QFileInfo::exists(QDir(context.folder).filePath(even + QStringLiteral(".pdf"))))
            return even;
        return QStringLiteral("%1 %2").arg(name, tr("[Odd Pages]"));
    }
    if (prompt == tr("Save")) {
        // A password to open the file needs an owner password to go with it.
        if (context.requirePasswordToOpen && !context.hasOwnerPassword)
            return QString();
        return name;
    }
    return name;
}

QString invalidDestinationText(const QString& path, const QString& prompt, const Context& context)
{
    const auto yesNo = [](bool on) { return on ? QStringLiteral("YES") : QStringLiteral("NO"); };
    return tr("Invalid destination: \"%1\"\n(Prompt was: %2)\n(Require Password:%3 UP:%4 OP:%5)")
        .arg(path, prompt, yesNo(context.requirePasswordToOpen), yesNo(context.hasUserPassword),
            yesNo(context.hasOwnerPassword));
}

Context contextFor(const QString& path, const PDFVarnelDocument* document, const VRL_SaveOptions& options)
{
    Context context;
    context.folder = QFileInfo(path).absolutePath();
    // Without a document the page count stays 0 and the pages per file 1.
    if (document) {
        if (const auto pdf = document->sourcePDFDocument())
            context.pageCount = pdf->pageCount();
        context.pagesPerFile = std::max<quint64>(document->workingSettings().exportValue, 1);
    }
    context.requirePasswordToOpen = options.requirePasswordToOpenDocument;
    context.hasUserPassword = options.userPassword && !options.userPassword->isEmpty();
    context.hasOwnerPassword = options.ownerPassword && !options.ownerPassword->isEmpty();
    context.ignoreSafety
        = plat::UserDefaults::standard().boolFor(QStringLiteral("VRL_IgnoreFileNameSafetyWhenSaving"));
    return context;
}

bool confirm(plat::FilePanel* panel, const QString& path, const QString& prompt, const Context& context)
{
    // Only emptiness matters here; the name that was built is not used.
    if (!validateFileName(QFileInfo(path).fileName(), prompt, context).isEmpty())
        return true;
    plat::Beep::play();
    auto* alert = new plat::Alert;
    alert->setMessageText(invalidDestinationText(path, prompt, context));
    alert->beginSheet(panel ? panel->dialog() : nullptr, [](int) {});
    return false;
}

void install(plat::FilePanel* panel, PDFVarnelDocument* document, const QString& prompt)
{
    QPointer<PDFVarnelDocument> doc(document);
    // The document is held weakly and its options are read at each check, so changes made while
    // the panel is open count. Once it has gone, default options apply.
    panel->setValidator([panel, doc, prompt](const QString& path) {
        const VRL_SaveOptions options = doc ? doc->saveOptions() : VRL_SaveOptions {};
        return confirm(panel, path, prompt, contextFor(path, doc.data(), options));
    });
}

} // namespace VRL_PanelNameCheck
