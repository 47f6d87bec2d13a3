// Importing a PDF brings its outline: the imported items, nested children
// included, aimed at the pages that came with them, in the same undo step.
#include "commands/DocumentImports.h"
#include "tests/outlines/OutlineSupport.h"

#include "platform/testing/EventPump.h"

using namespace outlines_test;

namespace {
const QString kPdf = QStringLiteral("com.adobe.pdf");
} // namespace

TEST(ImportOutline, GraftsTheImportedOutlineAtTheInsertedPages)
{
    Files files;
    auto source = files.withTree(2, "Chapter@0(Section@1) Appendix@1");
    const QString sourcePath = files.path("source.pdf");
    plat::Error error;
    ASSERT_TRUE(source->writeToUrl(QUrl::fromLocalFile(sourcePath), kPdf, &error));

    auto d = files.withTree(3, "Start@0 End@2");
    plat::EventPump::endEvent();
    d->undoManager()->removeAllActions();
    const VRL_ImportOutcome outcome = VRL_DocumentImports::importFiles(*d, { sourcePath }, 2);
    EXPECT_EQ(outcome.pagesInserted, 2);
    plat::EventPump::endEvent();
    EXPECT_EQ(describe(d.get(), true), "Start@0 Chapter@2(Section@3) Appendix@3 End@4");
    EXPECT_EQ(d->undoManager()->undoActionName(), "Import document");
    d->undoManager()->undo();
    EXPECT_EQ(d->countOfPages(), 3);
    EXPECT_EQ(describe(d.get(), true), "Start@0 End@2");
}
