/*
 * Loads the user's imposition templates from a property list and saves them back without losing
 * entries it could not use. Reading leaves two things for the next save: whether the file was
 * unreadable, and the entries that were refused. Saving copies an unreadable file aside first and
 * writes the refused entries after the given templates. The same object should therefore read
 * before it writes, or refused entries in the file are not carried over.
 */
#include "imposition/TemplatesFile.h"

#include "platform/l10n/Strings.h"
#include "platform/store/Plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

// Applied both to the copied default file and after every save.
constexpr QFile::Permissions kFileMode
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

QString t(const char* text)
{
    return plat::tr("Imposition", text);
}

} // namespace

ImpositionTemplatesFile::ImpositionTemplatesFile(QString folder, QString defaultTemplates)
    : m_folder(std::move(folder))
    , m_defaultTemplates(std::move(defaultTemplates))
{
}

QString ImpositionTemplatesFile::fileName()
{
    return QStringLiteral("PDF Varnel Imposition Templates.plist");
}

// An empty folder is answered here, because QDir takes an empty path as the current directory.
QString ImpositionTemplatesFile::path() const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(fileName());
}

ImpositionTemplatesRead ImpositionTemplatesFile::read()
{
    ImpositionTemplatesRead result;
    // Both describe the latest read only; left standing, entries refused earlier would be written
    // a second time.
    m_keepAside = false;
    m_refused.clear();
    if (m_folder.isEmpty()) {
        result.messages.append(t("The PDF Varnel Application Support folder is missing"));
        return result;
    }
    const QString file = path();
    if (!QFileInfo::exists(file)) {
        // Whichever way the file comes into being, reading goes on below, so copied default
        // templates appear in the same call.
        if (!m_defaultTemplates.isEmpty() && QFile::copy(m_defaultTemplates, file)) {
            QFile::setPermissions(file, kFileMode);
        } else {
            const ImpositionStatus written = write({});
            result.messages.append(t("Error: Could not initialize impositions file"));
            if (!written.ok())
                result.messages.append(written.error);
        }
    }
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        // Something that exists but is no regular file, such as a folder, also counts as
        // unreadable. If nothing exists, creating it has failed above and there is nothing to
        // keep.
        if (QFileInfo::exists(file)) {
            m_keepAside = true;
            result.messages.append(t("The imposition templates file could not be read. It is kept, and set "
                                     "aside before templates are "
                                     "saved."));
        }
        return result;
    }
    const plat::PlistReadResult parsed = plat::Plist::read(f.readAll());
    // A list that parses but has something other than a dictionary at its root is handled like one
    // that does not parse.
    if (!parsed.ok() || !parsed.value.isDict()) {
        m_keepAside = true;
        result.messages.append(t("The imposition templates file is invalid.\n")
            + (parsed.ok() ? t("It does not hold a dictionary.") : parsed.error));
        return result;
    }
    const plat::PlistValue& list = parsed.value[QStringLiteral("impositionTemplates")];
    if (list.isArray()) {
        // The identifiers taken so far: a file of many templates is read in
        // one pass, not checked against every template before each.
        QSet<QString> taken;
        taken.reserve(qsizetype(list.array().size()));
        for (const plat::PlistValue& dict : list.array()) {
            if (!dict.isDict()) {
                m_refused.push_back(dict);
                continue;
            }
            const QString id = dict[QStringLiteral("uniqueID")].toString();
            auto tpl = std::make_shared<VRL_ImpositionTemplate>(
                id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : id);
            // The first template read with an identifier keeps it and later ones get a new one.
            // Identifiers are noted only after a template loads, so a refused entry does not claim
            // its own.
            while (taken.contains(tpl->uniqueID()))
                tpl->resetUniqueID();
            const ImpositionStatus s = tpl->deserializeFromDictionary(dict);
            if (!s.ok()) {
                // Kept in the file as it is: the user's work is not dropped
                // because this version cannot show it.
                m_refused.push_back(dict);
                result.messages.append(s.error + QLatin1Char(' ')
                    + t("The template stays in the templates file as it is, but cannot be edited."));
                continue;
            }
            taken.insert(tpl->uniqueID());
            result.templates.append(tpl);
        }
    }
    // Compares by character code, so "Zebra" comes before "apple". The stable sort keeps templates
    // of the same name in file order.
    std::stable_sort(result.templates.begin(), result.templates.end(), [](const auto& a, const auto& b) {
        return QString::compare(a->name(), b->name(), Qt::CaseSensitive) < 0;
    });
    return result;
}

// Replaces the whole file, so templates must hold everything to be kept apart from the refused
// entries. Null entries are skipped.
ImpositionStatus ImpositionTemplatesFile::write(const ImpositionTemplateList& templates)
{
    if (m_folder.isEmpty())
        return { t("The PDF Varnel Application Support folder is missing") };
    const QString file = path();
    if (m_keepAside && QFileInfo::exists(file)) {
        const QFileInfo info(file);
        QString aside
            = QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(" (unreadable).plist"));
        // Looks for a free name, so earlier copies survive: "(unreadable)", then "(unreadable 2)",
        // "(unreadable 3)" and so on.
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = QDir(info.path())
                        .filePath(info.completeBaseName() + QStringLiteral(" (unreadable %1).plist").arg(n));
        // Without the copy the save is given up, since writing would destroy the only version of
        // the unreadable file.
        if (!QFile::copy(file, aside))
            return { t(
                "The imposition templates were not saved: the unreadable templates file could not be set "
                "aside.") };
        // Cleared only once the copy exists. If the write below fails, the next attempt does not
        // make another copy.
        m_keepAside = false;
    }
    plat::PlistArray dicts;
    for (const auto& tpl : templates) {
        if (tpl)
            dicts.push_back(tpl->dictionaryForSerialization());
    }
    // m_refused is not emptied, so each further save by this object carries these entries again.
    for (const plat::PlistValue& refused : m_refused)
        dicts.push_back(refused);
    plat::PlistDict root;
    root.insert(QStringLiteral("impositionTemplates"), plat::PlistValue(std::move(dicts)));
    root.insert(QStringLiteral("version"), plat::PlistValue(QStringLiteral("4")));
    QString error;
    if (!plat::Plist::writeFile(file, plat::PlistValue(std::move(root)), plat::PlistFormat::Xml, &error))
        return { t("The imposition templates could not be saved: %1").arg(error) };
    QFile::setPermissions(file, kFileMode);
    return {};
}

// Builds a new, independent template on each call: one slot per side, page 1 in front and page 2
// behind, on a fixed sheet of 500 by 800 points without margins. It is not saved here; the caller
// has to pass it to write.
std::shared_ptr<VRL_ImpositionTemplate> ImpositionTemplatesFile::sampleTemplate()
{
    auto s = std::make_shared<VRL_ImpositionTemplate>();
    s->setName(t("Sample Imposition (1-up)"));
    s->setTrimMarkHorizontalLength(15);
    s->setTrimMarkVerticalLength(15);
    s->setTrimMarkHorizontalGap(5);
    s->setTrimMarkVerticalGap(5);
    s->setTrimMarkColor(Qt::black);
    s->setRowsColumns(1, 1);
    s->setRowGroupingBy(1);
    s->setColumnGroupingBy(1);
    s->pageSequenceFrontSide() = { 1 };
    s->pageSequenceBackSide() = { 2 };
    s->setSheetSize(QSizeF(500, 800));
    s->setSlotSizeMode(2);
    s->setCentersContentsWithinSheetMargins(true);
    s->setSheetsPerSignature(1);
    s->setHorizontalInterGroupGutter(0);
    s->setSheetMarginsOddPages(QRectF());
    s->setSheetMarginsEvenPages(QRectF());
    s->setDrawsTrimMarks(true);
    s->setDerivesMarksFromSourcePages(true);
    s->setAlignmentWithinSlot(5);
    s->setSheetThickness(0);
    return s;
}
