/*
 * Runs a save dialog that keeps the file name in step with the allowed types and asks before
 * replacing a file. The types become extensions, and the first of these serves as the default
 * suffix, both in the name field and on the accepted path. acceptPaths() makes the final decision:
 * it refuses while the replace question is open, and the answer "Replace" records the path and
 * accepts the dialog again. prepareToBegin() has to run before each showing to drop an earlier
 * answer.
 */
#include "platform/ui/SavePanel.h"

#include "platform/ui/Alert.h"
#include "platform/ui/FilePanelDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace plat {

namespace {
QString trSave(const char* text)
{
    return QCoreApplication::translate("Localizable", text);
}
} // namespace

SavePanel::SavePanel(QObject* parent)
    : FilePanel(QFileDialog::AcceptSave, parent)
{
    m_dialog->setFileMode(QFileDialog::AnyFile);
}

void SavePanel::setNameFieldLabel(const QString& label)
{
    m_dialog->setLabelText(QFileDialog::FileName, label);
}

// The order within a list matters, since the first extension can become the default suffix. An
// unknown type with a dot gives an empty list and so adds no restriction.
QStringList SavePanel::extensionsForType(const QString& type)
{
    static const QHash<QString, QStringList> known {
        { QStringLiteral("com.adobe.pdf"), { QStringLiteral("pdf") } },
        { QStringLiteral("public.rtf"), { QStringLiteral("rtf") } },
        { QStringLiteral("com.apple.rtfd"), { QStringLiteral("rtfd") } },
        { QStringLiteral("public.plain-text"), { QStringLiteral("txt"), QStringLiteral("text") } },
        { QStringLiteral("public.utf8-plain-text"), { QStringLiteral("txt"), QStringLiteral("text") } },
        { QStringLiteral("public.text"), { QStringLiteral("txt"), QStringLiteral("text") } },
        { QStringLiteral("public.tiff"), { QStringLiteral("tiff"), QStringLiteral("tif") } },
        { QStringLiteral("public.png"), { QStringLiteral("png") } },
        { QStringLiteral("public.jpeg"), { QStringLiteral("jpg"), QStringLiteral("jpeg") } },
        { QStringLiteral("com.microsoft.bmp"), { QStringLiteral("bmp") } },
        { QStringLiteral("public.aiff-audio"), { QStringLiteral("aiff"), QStringLiteral("aif") } },
        { QStringLiteral("public.comma-separated-values-text"), { QStringLiteral("csv") } },
        { QStringLiteral("com.microsoft.word.doc"), { QStringLiteral("doc") } },
        { QStringLiteral("org.openxmlformats.wordprocessingml.document"), { QStringLiteral("docx") } },
        { QStringLiteral("org.oasis-open.opendocument.text"), { QStringLiteral("odt") } },
        { QStringLiteral("public.xml"), { QStringLiteral("xml") } },
        { QStringLiteral("com.apple.property-list"), { QStringLiteral("plist") } },
    };
    auto it = known.constFind(type);
    if (it != known.constEnd())
        return *it;
    // A bare extension stands for itself.
    if (!type.contains('.') && !type.isEmpty())
        return { type };
    return {};
}

QStringList SavePanel::allowedExtensions() const
{
    QStringList out;
    for (const QString& t : m_allowedTypes) {
        for (const QString& e : extensionsForType(t)) {
            // Several types can share extensions: "public.text" with "public.plain-text" still
            // gives just txt, text.
            if (!out.contains(e))
                out.append(e);
        }
    }
    return out;
}

void SavePanel::applyTypes(bool renameField)
{
    const QStringList exts = allowedExtensions();
    // With no extension known, the filter and suffix of earlier types are cleared, so any name is
    // accepted as typed.
    if (exts.isEmpty()) {
        m_dialog->setNameFilters({});
        m_dialog->setDefaultSuffix({});
        return;
    }
    QStringList patterns;
    for (const QString& e : exts)
        patterns << QStringLiteral("*.") + e;
    m_dialog->setNameFilter(patterns.join(' '));
    m_dialog->setDefaultSuffix(exts.first());
    if (!renameField)
        return;
    const QString name = nameFieldStringValue();
    if (name.isEmpty())
        return;
    const QFileInfo info(name);
    if (exts.contains(info.suffix(), Qt::CaseInsensitive))
        return;
    // Swaps the last suffix or adds one: with pdf allowed, "report.txt" keeps its first 10 - 3 - 1
    // = 6 characters and becomes "report.pdf", and "report" becomes "report.pdf" too.
    const QString base = info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1);
    setNameFieldStringValue(base + '.' + exts.first());
}

void SavePanel::setAllowedFileTypes(const QStringList& types)
{
    m_allowedTypes = types;
    applyTypes(true);
}

void SavePanel::setNameFieldStringValue(const QString& name)
{
    m_dialog->selectFile(name);
    // The field is set as well, because nameFieldStringValue() reads it before it looks at the
    // selected files.
    if (QLineEdit* field = m_dialog->nameField())
        field->setText(name);
}

QString SavePanel::nameFieldStringValue() const
{
    if (QLineEdit* field = m_dialog->nameField())
        return field->text();
    const QStringList files = m_dialog->selectedFiles();
    return files.isEmpty() ? QString() : QFileInfo(files.first()).fileName();
}

QString SavePanel::directory() const
{
    return m_dialog->directory().absolutePath();
}

bool SavePanel::acceptPaths(const QStringList& paths)
{
    if (paths.size() != 1)
        return false;
    QString path = paths.first();
    // The suffix is added before the checks below, so that they look at the file that will really
    // be written. Here a foreign suffix is kept: "report.txt" becomes "report.txt.pdf".
    const QStringList exts = allowedExtensions();
    if (!exts.isEmpty() && !exts.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        path += '.' + exts.first();
    if (QFileInfo(path).isDir())
        return false;
    if (!validates(path))
        return false;
    // The answer holds for this exact path; choosing another existing file asks again.
    if (QFileInfo::exists(path) && m_confirmedReplace != path) {
        auto* alert = new Alert;
        alert->setMessageText(
            trSave("“%1” already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()));
        alert->setInformativeText(trSave(
            "A file with the same name already exists. Replacing it will overwrite its current contents."));
        const int replace = alert->addButton(trSave("Replace"));
        alert->addButton(Alert::localizedCancel());
        // The sheet is answered after this method has returned, and the dialog may be gone by
        // then; the guarded pointer shows that.
        QPointer<FilePanelDialog> dlg = m_dialog;
        alert->beginSheet(m_dialog, [this, dlg, path, replace](int code) {
            if (code != replace || !dlg)
                return;
            // Must be set before accept(), so that the next pass with this path skips the
            // question.
            m_confirmedReplace = path;
            dlg->accept();
        });
        return false;
    }
    m_chosen = QStringList { path };
    return true;
}

void SavePanel::prepareToBegin()
{
    m_confirmedReplace.clear();
    // Sets the filter and suffix but leaves the name in the field as the caller set it.
    applyTypes(false);
}

void SavePanel::save()
{
    m_dialog->accept();
}

} // namespace plat
