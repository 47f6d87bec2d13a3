/*
 * Fills a form from the PDF's attributes, takes edits to some of them and hands the differences to
 * the document's undoable setter. Building the sheet reads the attributes once into m_loaded, the
 * baseline for the text fields, and copies the keywords to m_documentKeywords. That list is the
 * master copy: the table is rebuilt from it after a keyword is added, removed or committed, and
 * text typed in a cell goes back to the entry with the same row number, so rows and list must keep
 * the same order. On OK, open keyword editors are closed first, then the fields are compared, and
 * nothing is written when they match.
 */
#include "pagetools/DocumentPropertiesSheet.h"

#include "pagetools/SheetButtons.h"

#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/ui/Sheet.h"
#include "platform/undo/UndoManager.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using VRL_DocumentStrings::text;

namespace Key = plat::PDFDocumentAttribute;

// Keeps a missing or null entry (no value) apart from an entry that holds an empty string.
std::optional<QString> entry(const QVariantMap& attributes, const QString& key)
{
    const QVariant value = attributes.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Missing and empty values both show as "--". Dates are tested before the plain conversion,
// because QVariant would otherwise turn them into ISO text instead of the locale's long form.
QString shown(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("--");
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return QLocale().toString(value.toDateTime(), QLocale::LongFormat);
    const QString s = value.toString();
    return s.isEmpty() ? QStringLiteral("--") : s;
}

} // namespace

VRL_DocumentInfoValues VRL_DocumentInfoValues::fromAttributes(const QVariantMap& attributes)
{
    VRL_DocumentInfoValues values;
    values.title = entry(attributes, Key::Title);
    values.author = entry(attributes, Key::Author);
    values.subject = entry(attributes, Key::Subject);
    // Tested by key, so an entry with an empty list still gives a value, while a PDF without the
    // entry leaves keywords unset.
    if (attributes.contains(Key::Keywords))
        values.keywords = attributes.value(Key::Keywords).toStringList();
    return values;
}

std::optional<QVariantMap> VRL_documentAttributesAfterEdit(const QVariantMap& current,
    const VRL_DocumentInfoValues& loaded, const QString& title, const QString& author, const QString& subject,
    const std::optional<QStringList>& keywords)
{
    // Starts from the whole current map, so entries the sheet only shows, such as creator and
    // dates, survive the write.
    QVariantMap attributes = current;
    bool changed = false;
    // With no title read and an empty field, "" equals "" and nothing is inserted. With "A" read
    // and the field cleared, the key stays and gets an empty string. A field the user left alone
    // keeps whatever value `current` holds, even if that changed since the sheet was opened.
    const auto edit = [&](const QString& key, const std::optional<QString>& was, const QString& now) {
        if (now != was.value_or(QString())) {
            attributes.insert(key, now);
            changed = true;
        }
    };
    edit(Key::Title, loaded.title, title);
    edit(Key::Author, loaded.author, author);
    edit(Key::Subject, loaded.subject, subject);
    // Compared with the current entry rather than with the loaded one. A list that exists but is
    // empty counts as a change when the PDF has no keywords entry.
    if (keywords
        && (!current.contains(Key::Keywords) || current.value(Key::Keywords).toStringList() != *keywords)) {
        attributes.insert(Key::Keywords, *keywords);
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return attributes;
}

VRL_DocumentPropertiesWindowController::VRL_DocumentPropertiesWindowController(
    PDFVarnelDocument* document, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
    , m_titleLabel(new QLabel(this))
    , m_authorLabel(new QLabel(this))
    , m_subjectLabel(new QLabel(this))
    , m_keywordsLabel(new QLabel(this))
    , m_creatorLabel(new QLabel(this))
    , m_producerLabel(new QLabel(this))
    , m_createdLabel(new QLabel(this))
    , m_modifiedLabel(new QLabel(this))
    , m_title(new QLineEdit(this))
    , m_author(new QLineEdit(this))
    , m_subject(new QLineEdit(this))
    , m_creator(new QLineEdit(this))
    , m_producer(new QLineEdit(this))
    , m_created(new QLineEdit(this))
    , m_modified(new QLineEdit(this))
    , m_keywords(new QTableWidget(0, 1, this))
    , m_add(new QPushButton(QStringLiteral("+"), this))
    , m_remove(new QPushButton(QStringLiteral("−"), this))
    , m_ok(new QPushButton(this))
    , m_cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("VRL_DocumentPropertiesWindowController"));
    for (QLineEdit* shownOnly : { m_creator, m_producer, m_created, m_modified })
        shownOnly->setReadOnly(true);
    m_keywords->horizontalHeader()->hide();
    m_keywords->horizontalHeader()->setStretchLastSection(true);
    m_keywords->verticalHeader()->hide();
    m_keywords->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_keywords->setMinimumHeight(90);

    auto* form = new QFormLayout;
    form->addRow(m_titleLabel, m_title);
    form->addRow(m_authorLabel, m_author);
    form->addRow(m_subjectLabel, m_subject);
    auto* keywordButtons = new QHBoxLayout;
    keywordButtons->addWidget(m_add);
    keywordButtons->addWidget(m_remove);
    keywordButtons->addStretch(1);
    auto* keywordColumn = new QVBoxLayout;
    keywordColumn->addWidget(m_keywords);
    keywordColumn->addLayout(keywordButtons);
    form->addRow(m_keywordsLabel, keywordColumn);
    form->addRow(m_creatorLabel, m_creator);
    form->addRow(m_producerLabel, m_producer);
    form->addRow(m_createdLabel, m_created);
    form->addRow(m_modifiedLabel, m_modified);
    QHBoxLayout* buttons = VRL_sheetButtonRow(this, m_cancel, m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // Texts and data are set before the signals are connected, so the first filling runs none of
    // the handlers below.
    localize();
    loadDocumentData();
    connect(m_add, &QPushButton::clicked, this, &VRL_DocumentPropertiesWindowController::addKeyword);
    connect(m_remove, &QPushButton::clicked, this, &VRL_DocumentPropertiesWindowController::removeKeyword);
    connect(m_keywords, &QTableWidget::itemSelectionChanged, this, [this] { updateRemoveButton(false); });
    // Carries a finished cell edit into the list. m_loading holds off the changes reloadKeywords
    // makes itself, and the size test covers rows the list does not have.
    connect(m_keywords, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_loading || !m_documentKeywords || item->row() >= m_documentKeywords->size())
            return;
        (*m_documentKeywords)[item->row()] = item->text();
    });
}

void VRL_DocumentPropertiesWindowController::localize()
{
    setWindowTitle(text("Document Properties"));
    m_titleLabel->setText(text("Document Title:"));
    m_authorLabel->setText(text("Author:"));
    m_subjectLabel->setText(text("Subject:"));
    m_keywordsLabel->setText(text("Keywords:"));
    m_createdLabel->setText(text("Date Created:"));
    m_modifiedLabel->setText(text("Date Modified:"));
    m_producerLabel->setText(text("Producer:"));
    m_creatorLabel->setText(text("Creator:"));
    m_ok->setText(text("OK"));
    m_cancel->setText(text("Cancel"));
}

void VRL_DocumentPropertiesWindowController::loadDocumentData()
{
    // Without a document or PDF the map is empty: the editable fields stay blank and the others
    // show "--".
    const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
    const QVariantMap attributes = pdf ? pdf->documentAttributes() : QVariantMap();
    m_loaded = VRL_DocumentInfoValues::fromAttributes(attributes);
    // The working copy has no value until the PDF supplies a list or addKeyword creates one; while
    // it has none, OK leaves the keywords entry alone.
    m_documentKeywords = m_loaded.keywords;
    if (m_loaded.title)
        m_title->setText(*m_loaded.title);
    if (m_loaded.author)
        m_author->setText(*m_loaded.author);
    if (m_loaded.subject)
        m_subject->setText(*m_loaded.subject);
    m_creator->setText(shown(attributes.value(Key::Creator)));
    m_producer->setText(shown(attributes.value(Key::Producer)));
    m_created->setText(shown(attributes.value(Key::CreationDate)));
    m_modified->setText(shown(attributes.value(Key::ModificationDate)));
    reloadKeywords();
    updateRemoveButton(false);
}

void VRL_DocumentPropertiesWindowController::reloadKeywords()
{
    m_loading = true;
    const QStringList keywords = m_documentKeywords.value_or(QStringList());
    m_keywords->setRowCount(int(keywords.size()));
    // The table owns its items and deletes the one that setItem replaces, so an item pointer taken
    // before a reload must not be used after it.
    for (int i = 0; i < keywords.size(); ++i)
        m_keywords->setItem(i, 0, new QTableWidgetItem(keywords.at(i)));
    m_loading = false;
}

// A row being edited need not be selected, since addKeyword clears the selection. countEditing
// lets such a row enable the button too; the selection handler passes false and looks at the
// selection alone.
void VRL_DocumentPropertiesWindowController::updateRemoveButton(bool countEditing)
{
    const bool selected = !m_keywords->selectionModel()->selectedRows().isEmpty();
    const bool editing = countEditing && editedKeywordRow() >= 0;
    m_remove->setEnabled(selected || editing);
}

void VRL_DocumentPropertiesWindowController::commitKeywordEdits()
{
    if (!m_documentKeywords)
        return;
    // Goes through all rows, as addKeyword opens an editor without closing one opened earlier.
    for (int row = 0; row < m_keywords->rowCount(); ++row) {
        QTableWidgetItem* item = m_keywords->item(row, 0);
        if (!item || !m_keywords->isPersistentEditorOpen(item))
            continue;
        // The text is taken from the editor itself, since it may not have reached the item yet,
        // and must be read before the editor is closed.
        if (auto* editor
            = qobject_cast<QLineEdit*>(m_keywords->indexWidget(m_keywords->model()->index(row, 0))))
            if (row < m_documentKeywords->size())
                (*m_documentKeywords)[row] = editor->text();
        m_keywords->closePersistentEditor(item);
    }
    reloadKeywords();
}

// Looks at the current cell only: an editor open in another row still gives -1.
int VRL_DocumentPropertiesWindowController::editedKeywordRow() const
{
    const QModelIndex current = m_keywords->currentIndex();
    return current.isValid() && m_keywords->isPersistentEditorOpen(current) ? current.row() : -1;
}

void VRL_DocumentPropertiesWindowController::keyPressEvent(QKeyEvent* event)
{
    // The keyword's editor lets Return pass on once it has taken the text:
    // it ends the keyword's editing, and the sheet stays open.
    QWidget* focus = focusWidget();
    // Return in the title, author or subject field fails the table test and goes on to QDialog as
    // usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && qobject_cast<QLineEdit*>(focus)
        && m_keywords->isAncestorOf(focus)) {
        event->accept();
        // After the editor's own commit, which it has queued.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked when the queued call runs, because the editing may have ended by then.
                if (editedKeywordRow() >= 0)
                    commitKeywordEdits();
                m_keywords->setFocus();
                updateRemoveButton(false);
            },
            Qt::QueuedConnection);
        return;
    }
    QDialog::keyPressEvent(event);
}

void VRL_DocumentPropertiesWindowController::addKeyword()
{
    // From here on the list has a value, so OK compares and may write it.
    if (!m_documentKeywords)
        m_documentKeywords = QStringList();
    m_documentKeywords->append(QString());
    reloadKeywords();
    const int last = int(m_documentKeywords->size()) - 1;
    // Makes the new row current without selecting it. With two keywords present the new one is row
    // 2, and editedKeywordRow finds it through the current cell.
    m_keywords->setCurrentCell(last, 0, QItemSelectionModel::NoUpdate);
    m_keywords->clearSelection();
    // Edited in place until the user moves on (the edit is the row's item).
    m_keywords->openPersistentEditor(m_keywords->item(last, 0));
    if (QWidget* editor = m_keywords->indexWidget(m_keywords->model()->index(last, 0)))
        editor->setFocus();
    updateRemoveButton(true);
}

void VRL_DocumentPropertiesWindowController::removeKeyword()
{
    if (!m_documentKeywords)
        return;
    // The rows are collected before commitKeywordEdits, which closes the editors and would make
    // editedKeywordRow return -1. A selection takes precedence over the edited row.
    QList<int> rows;
    for (const QModelIndex& index : m_keywords->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty() && editedKeywordRow() >= 0)
        rows.append(editedKeywordRow());
    commitKeywordEdits();
    // Removes from the bottom up so the remaining row numbers stay valid. For a, b, c with rows 0
    // and 2, c goes first and then a; the other way round, c would have moved to row 1 and row 2
    // would no longer exist.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    bool removed = false;
    for (const int row : rows) {
        if (row >= 0 && row < m_documentKeywords->size()) {
            m_documentKeywords->removeAt(row);
            removed = true;
        }
    }
    if (removed)
        reloadKeywords();
    updateRemoveButton(true);
}

void VRL_DocumentPropertiesWindowController::processDocumentAttributes()
{
    // Must come before the comparison, or a keyword still in its editor would be missing from the
    // list.
    commitKeywordEdits();
    const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
    if (!pdf)
        return;
    // The attributes are read afresh, so the write builds on the PDF's present state and not on
    // the one from the opening.
    const auto attributes = VRL_documentAttributesAfterEdit(pdf->documentAttributes(), m_loaded,
        m_title->text(), m_author->text(), m_subject->text(), m_documentKeywords);
    if (!attributes)
        return;
    m_document->undoableSetDocumentAttributes(*attributes);
    if (plat::UndoManager* um = m_document->undoManager())
        um->setActionName(text("Change Document Attributes"));
}

void VRL_DocumentPropertiesWindowController::beginSheet()
{
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    // The handler holds a QPointer because the dialog may be gone when the sheet reports its end.
    plat::Sheet::begin(
        this, window, [self = QPointer<VRL_DocumentPropertiesWindowController>(this)](int code) {
            if (!self)
                return;
            // An edit in progress ends and counts.
            self->m_keywords->setCurrentItem(nullptr);
            // Other codes write nothing: until here the edits live only in the widgets and in
            // m_documentKeywords.
            if (code == plat::Sheet::OK)
                self->processDocumentAttributes();
        });
}
