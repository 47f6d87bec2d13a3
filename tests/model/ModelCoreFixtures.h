// Fixtures of the page model tests: small PDFs of lines of text, a
// recording document delegate and a plain drawing object.
#pragma once

#include "model/ClassSubstitution.h"
#include "model/DocumentDelegate.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

namespace modeltest {

// One page per entry; each entry's lines are drawn from (72, 100) down, 12 pt.
inline QByteArray makePdf(
    const QList<QStringList>& pages, QSizeF pointSize = plat::testing::kLetter, double skewDegrees = 0.0)
{
    return plat::testing::linesPdf(pages, pointSize, skewDegrees);
}

// One page per text, each a single line.
inline QByteArray makePdf(const QStringList& pageTexts)
{
    // Wraps each text in a list of its own, so { "a", "b" } becomes two pages of one line each and
    // the page count equals the number of texts.
    QList<QStringList> pages;
    for (const QString& t : pageTexts)
        pages << QStringList { t };
    return makePdf(pages);
}

// Opens PDF data as a document of the program's classes. Substitution comes before reading, and
// each page's set-up is finished before a test sees it. When the data can't be read the result is
// null and the error text is dropped, so tests check the pointer.
inline std::shared_ptr<VRL_PDFDocument> openPdf(const QByteArray& data)
{
    VRL_installClassSubstitution();
    QString error;
    auto doc = VRL_PDFDocument::fromData(data, &error);
    if (doc)
        for (const auto& page : *doc)
            page->finishSetup();
    return doc;
}

// Answers for the document delegate and for the undo, canvas and drawing settings interfaces in
// one object. Tests set the public fields to choose the answers and read the counters and lists to
// see which calls came in.
class FakeDelegate : public VRL_DocumentDelegate,
                     public VRL_UndoHost,
                     public VRL_CanvasHost,
                     public VRL_DrawingSettingsSource
{
public:
    // Undo groups are not opened by the event loop, so a test that wants an undo step brackets the
    // edit itself.
    FakeDelegate() { undo.setGroupsByEvent(false); }
    VRL_UndoHost* undoHost() const override { return const_cast<FakeDelegate*>(this); }
    VRL_CanvasHost* canvasHost() const override { return const_cast<FakeDelegate*>(this); }
    const VRL_DrawingSettingsSource* drawingSettingsSource() const override { return this; }
    plat::UndoManager* undoManager() const override { return &undo; }
    VRL_DocumentDrawingSettings drawingSettings() const override
    {
        // Built anew on each call, so a field changed by a test shows in the next settings
        // requested.
        VRL_DocumentDrawingSettings s;
        s.rendering.renderTargetIsExternal = external;
        // Without a canvas the settings fall back to the Media box. By default this gives Crop;
        // with canvas set to false it gives Media, although canvasDisplayBox() still returns Crop.
        s.canvasDisplayBox = canvas ? canvasBox : plat::PDFDisplayBox::Media;
        s.canvasShowsImposedDocument = imposed;
        s.imposedDisplayBox = imposedBox;
        return s;
    }
    bool hasPreviewCanvas() const override { return canvas; }
    plat::PDFDisplayBox canvasDisplayBox() const override { return canvasBox; }
    bool canvasShowsImposedDocument() const override { return imposed; }
    plat::PDFDisplayBox imposedDisplayBox() const override { return imposedBox; }
    void setCanvasNeedsDisplay() override { ++redisplays; }
    void layoutDocumentView() override { ++layouts; }
    VRL_PageObject* textBoxBeingEdited() const override { return editing; }
    // Notes which object was ended and clears the edited one, so textBoxBeingEdited() returns null
    // from then on.
    void endEditingTextBox(VRL_PageObject& o) override
    {
        ended.push_back(&o);
        editing = nullptr;
    }
    void didMatchAnnotationString(const std::shared_ptr<plat::PDFAnnotation>& a) override
    {
        {
            // Matches arrive on the find thread, so the list is locked while it grows; a test that
            // reads it during a search needs the same lock.
            std::lock_guard lock(mutex);
            matches.push_back(a);
        }
        // Called after the lock is released. A hook that locks the mutex to look at matches would
        // otherwise deadlock, as std::mutex is not recursive.
        if (matchHook)
            matchHook();
    }

    mutable plat::UndoManager undo;
    bool external = false;
    bool canvas = true;
    bool imposed = false;
    plat::PDFDisplayBox canvasBox = plat::PDFDisplayBox::Crop;
    plat::PDFDisplayBox imposedBox = plat::PDFDisplayBox::Trim;
    // Counts the calls of setCanvasNeedsDisplay(); a test can set it back to 0 before the step it
    // measures.
    int redisplays = 0;
    int layouts = 0;
    VRL_PageObject* editing = nullptr;
    // Plain pointers in the order the edits ended, meant for comparing identity; the list doesn't
    // keep the objects alive.
    std::vector<VRL_PageObject*> ended;
    std::mutex mutex;
    std::vector<std::shared_ptr<plat::PDFAnnotation>> matches;
    std::function<void()> matchHook; // called on the find thread after each match
};

// A plain drawing object: a filled rectangle with a name.
class TestObject : public VRL_PageObject
{
public:
    explicit TestObject(QString name = {}, QRectF bounds = QRectF(10, 10, 50, 50), bool textBox = false)
        : name(std::move(name))
        , rect(bounds)
        , textBox(textBox)
    {
    }
    // The name gets " copy" added, so "mark" becomes "mark copy" and a test can tell the two
    // apart. The stroke style is no constructor argument and has to be carried over separately, as
    // does the page.
    std::shared_ptr<VRL_PageObject> copy() const override
    {
        auto c = std::make_shared<TestObject>(name + QStringLiteral(" copy"), rect, textBox);
        c->stroke = stroke;
        c->setPage(page());
        return c;
    }
    void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox) override;
    QRectF bounds() const override { return rect; }
    void setStrokeStyle(unsigned style) override { stroke = style; }
    bool isPlainTextBox() const override { return textBox; }
    // Lists the class names from the most derived to the root.
    QStringList archivedClassChain() const override
    {
        return { QStringLiteral("VRL_TestObject"), QStringLiteral("NSObject") };
    }

    QString name;
    QRectF rect;
    bool textBox = false;
    unsigned stroke = 1;
};

} // namespace modeltest
