// VRL_DocumentPropertiesWindowController: the sheet that shows the PDF's
// information entries (title, author, subject, keywords, creator, producer,
// dates), edits title, author, subject and the keyword list, and on OK writes
// what changed back to the document's PDF as one undoable change "Change
// Document Attributes". Cancel discards every edit.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// What the sheet read when it opened: no value where the PDF has no entry.
struct VRL_DocumentInfoValues
{
    std::optional<QString> title;
    std::optional<QString> author;
    std::optional<QString> subject;
    std::optional<QStringList> keywords;

    static VRL_DocumentInfoValues fromAttributes(const QVariantMap& attributes);
};

// The attributes to write after OK: `current` with the fields that differ
// from what was read (a missing entry and an empty field count as equal, so
// an untouched sheet writes no empty title) and the keyword list when it
// exists and differs from the entry. No value when nothing changed.
std::optional<QVariantMap> VRL_documentAttributesAfterEdit(const QVariantMap& current,
    const VRL_DocumentInfoValues& loaded, const QString& title, const QString& author, const QString& subject,
    const std::optional<QStringList>& keywords);

class VRL_DocumentPropertiesWindowController : public QDialog
{
    Q_OBJECT
public:
    explicit VRL_DocumentPropertiesWindowController(PDFVarnelDocument* document, QWidget* parent = nullptr);

    // Opens the sheet on the document's window; it deletes itself when it ends.
    void beginSheet();

    QLineEdit* documentTitleTextField() const { return m_title; }
    QLineEdit* authorTextField() const { return m_author; }
    QLineEdit* subjectTextField() const { return m_subject; }
    QLineEdit* creatorTextField() const { return m_creator; }
    QLineEdit* producerTextField() const { return m_producer; }
    QLineEdit* creationDateTextField() const { return m_created; }
    QLineEdit* modificationDateTextField() const { return m_modified; }
    QTableWidget* keywordsTableView() const { return m_keywords; }
    QPushButton* removeButton() const { return m_remove; }
    const std::optional<QStringList>& documentKeywords() const { return m_documentKeywords; }

    void addKeyword();
    // Removes the selected keywords, else the one being edited.
    void removeKeyword();
    // Writes the changes (after OK).
    void processDocumentAttributes();

protected:
    // Return while a keyword is edited ends that editing only.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void localize();
    void loadDocumentData();
    void reloadKeywords();
    void updateRemoveButton(bool countEditing);
    // Ends the edits in place, keeping what was typed.
    void commitKeywordEdits();
    // The keyword row being edited in place, or -1.
    int editedKeywordRow() const;

    QPointer<PDFVarnelDocument> m_document;
    VRL_DocumentInfoValues m_loaded;
    std::optional<QStringList> m_documentKeywords;
    QLabel* m_titleLabel;
    QLabel* m_authorLabel;
    QLabel* m_subjectLabel;
    QLabel* m_keywordsLabel;
    QLabel* m_creatorLabel;
    QLabel* m_producerLabel;
    QLabel* m_createdLabel;
    QLabel* m_modifiedLabel;
    QLineEdit* m_title;
    QLineEdit* m_author;
    QLineEdit* m_subject;
    QLineEdit* m_creator;
    QLineEdit* m_producer;
    QLineEdit* m_created;
    QLineEdit* m_modified;
    QTableWidget* m_keywords;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_loading = false;
};
