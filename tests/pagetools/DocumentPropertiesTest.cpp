// The document properties sheet: which entries OK writes, and its undo step.
#include "PageListSupport.h"

#include "pagetools/DocumentPropertiesSheet.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/testing/EventPump.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace Key = plat::PDFDocumentAttribute;

namespace {

// Title, author, subject and keywords can be edited; the creator is here to show that an entry the
// edit does not touch is carried along. The fixture below starts from the same map.
const QVariantMap kFull = {
    { Key::Title, QStringLiteral("T") },
    { Key::Author, QStringLiteral("A") },
    { Key::Subject, QStringLiteral("S") },
    { Key::Keywords, QStringList { QStringLiteral("k1"), QStringLiteral("k2") } },
    { Key::Creator, QStringLiteral("C") },
};

TEST(DocumentProperties, DiffRules)
{
    const auto full = VRL_DocumentInfoValues::fromAttributes(kFull);
    const QStringList keywords = { QStringLiteral("k1"), QStringLiteral("k2") };
    // Nothing edited: nothing to write.
    EXPECT_FALSE(VRL_documentAttributesAfterEdit(kFull, full, "T", "A", "S", keywords));
    // One field changed: that entry, the others kept.
    const auto title = VRL_documentAttributesAfterEdit(kFull, full, "New", "A", "S", keywords);
    // The result is an optional, and reading an empty one is undefined, so the test stops here
    // instead of going on to the value checks.
    ASSERT_TRUE(title);
    EXPECT_EQ(title->value(Key::Title).toString(), QStringLiteral("New"));
    EXPECT_EQ(title->value(Key::Creator).toString(), QStringLiteral("C"));
    // A keyword list that differs in order is written.
    const QStringList swapped = { QStringLiteral("k2"), QStringLiteral("k1") };
    const auto reordered = VRL_documentAttributesAfterEdit(kFull, full, "T", "A", "S", swapped);
    ASSERT_TRUE(reordered);
    EXPECT_EQ(reordered->value(Key::Keywords).toStringList(), swapped);

    // A PDF without entries: empty fields write no empty title, and no
    // keyword list appears unasked.
    const QVariantMap bare;
    // Without a title entry the value is an empty optional, not an empty string. That difference
    // lets an empty title field count as untouched here, while the same empty field is a change
    // when the title was "T".
    const auto none = VRL_DocumentInfoValues::fromAttributes(bare);
    EXPECT_FALSE(none.title.has_value());
    // std::nullopt says that there is no keyword list at all; a list holding one empty string, as
    // in the next call, is a different value and gets stored.
    EXPECT_FALSE(VRL_documentAttributesAfterEdit(bare, none, "", "", "", std::nullopt));
    // One keyword added and left empty is stored.
    const auto added = VRL_documentAttributesAfterEdit(bare, none, "", "", "", QStringList { QString() });
    ASSERT_TRUE(added);
    EXPECT_EQ(added->value(Key::Keywords).toStringList(), QStringList { QString() });
    EXPECT_FALSE(added->contains(Key::Title));
    // Emptying a title that existed is a change.
    const auto cleared = VRL_documentAttributesAfterEdit(kFull, full, "", "A", "S", keywords);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->value(Key::Title).toString(), QString());
}

class DocumentPropertiesSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = docs.open(QStringLiteral("AB"));
        QVariantMap attributes = kFull;
        // With the creator gone and only a creation date added, the creator and the modification
        // date have nothing to show, while the creation date has.
        attributes.remove(Key::Creator);
        attributes.insert(Key::CreationDate, QDateTime(QDate(2020, 5, 4), QTime(3, 2, 1)));
        document->sourcePDFDocument()->setDocumentAttributes(attributes);
    }
    // Reads from the PDF at every call, so a check sees what was written there and not what a
    // sheet still holds.
    QVariantMap attributes() const { return document->sourcePDFDocument()->documentAttributes(); }
    pagetools_test::Documents docs;
    PDFVarnelDocument* document = nullptr;
};

TEST_F(DocumentPropertiesSheet, ShowsTheEntriesAndDashesForMissingOnes)
{
    VRL_DocumentPropertiesWindowController sheet(document);
    EXPECT_EQ(sheet.documentTitleTextField()->text(), QStringLiteral("T"));
    EXPECT_EQ(sheet.producerTextField()->text(), QStringLiteral("--"));
    EXPECT_EQ(sheet.creatorTextField()->text(), QStringLiteral("--"));
    EXPECT_NE(sheet.creationDateTextField()->text(), QStringLiteral("--"));
    EXPECT_EQ(sheet.modificationDateTextField()->text(), QStringLiteral("--"));
    EXPECT_EQ(sheet.keywordsTableView()->rowCount(), 2);
    EXPECT_FALSE(sheet.removeButton()->isEnabled());
}

TEST_F(DocumentPropertiesSheet, OkWritesOneUndoableChange)
{
    const QVariantMap before = attributes();
    {
        VRL_DocumentPropertiesWindowController sheet(document);
        sheet.processDocumentAttributes();
        EXPECT_FALSE(document->undoManager()->canUndo());
        EXPECT_EQ(attributes(), before);
    }
    VRL_DocumentPropertiesWindowController sheet(document);
    sheet.documentTitleTextField()->setText(QStringLiteral("New title"));
    sheet.subjectTextField()->setText(QStringLiteral("New subject"));
    // Row 0 holds "k1", so "k2" is the only keyword left for OK to write.
    sheet.keywordsTableView()->selectRow(0);
    sheet.removeKeyword();
    sheet.processDocumentAttributes();
    EXPECT_EQ(attributes().value(Key::Title).toString(), QStringLiteral("New title"));
    EXPECT_EQ(attributes().value(Key::Keywords).toStringList(), QStringList { QStringLiteral("k2") });
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Change Document Attributes"));
    // The event ends before the undo, and the single undo() then has to bring back the title, the
    // subject and the keywords together.
    plat::EventPump::endEvent();
    document->undoManager()->undo();
    EXPECT_EQ(attributes().value(Key::Title).toString(), QStringLiteral("T"));
    EXPECT_EQ(attributes().value(Key::Subject).toString(), QStringLiteral("S"));
    EXPECT_EQ(attributes().value(Key::Keywords).toStringList().size(), 2);
}

TEST_F(DocumentPropertiesSheet, AddedKeywordsAndRemovalWhileEditing)
{
    VRL_DocumentPropertiesWindowController sheet(document);
    sheet.addKeyword();
    ASSERT_TRUE(sheet.documentKeywords());
    EXPECT_EQ(sheet.documentKeywords()->size(), 3);
    // Nothing selected: the row being edited goes.
    sheet.keywordsTableView()->clearSelection();
    sheet.removeKeyword();
    EXPECT_EQ(sheet.documentKeywords()->size(), 2);
    // What is typed into the new row counts when OK ends the edit.
    sheet.addKeyword();
    QTableWidget* table = sheet.keywordsTableView();
    // Rows 0 and 1 hold "k1" and "k2", so the added row is 2. Its editor is an index widget of the
    // table only while the edit is open; otherwise the cast gives null.
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(2, 0)));
    ASSERT_TRUE(editor);
    // Setting the text does not end the edit; processDocumentAttributes() has to take it over
    // before it compares the keywords.
    editor->setText(QStringLiteral("k3"));
    sheet.processDocumentAttributes();
    // The parentheses keep the commas of the list from being read as separate macro arguments.
    EXPECT_EQ(attributes().value(Key::Keywords).toStringList(),
        (QStringList { QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3") }));
}

} // namespace
