// Fixtures of the page model tests: small PDFs drawn with QPdfWriter, a
// recording document delegate and a plain drawing object.
#pragma once

#include "model/ClassSubstitution.h"
#include "model/DocumentDelegate.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/undo/UndoManager.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

namespace modeltest {

// One page per entry; each entry's lines are drawn from (72, 100) down, 12 pt.
inline QByteArray makePdf(
    const QList<QStringList>& pages, QSizeF pointSize = QSizeF(612, 792), double skewDegrees = 0.0)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageSize(QPageSize(pointSize, QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(12);
    p.setFont(f);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            w.newPage();
        p.save();
        if (skewDegrees != 0.0) {
            p.translate(pointSize.width() / 2, pointSize.height() / 2);
            p.rotate(skewDegrees);
            p.translate(-pointSize.width() / 2, -pointSize.height() / 2);
        }
        double y = 100;
        for (const QString& line : pages[i]) {
            p.drawText(QPointF(72, y), line);
            y += 18;
        }
        p.restore();
    }
    p.end();
    return bytes;
}

inline QByteArray makePdf(const QStringList& pageTexts)
{
    QList<QStringList> pages;
    for (const QString& t : pageTexts)
        pages << QStringList { t };
    return makePdf(pages);
}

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

class FakeDelegate : public VRL_DocumentDelegate
{
public:
    FakeDelegate() { undo.setGroupsByEvent(false); }
    plat::UndoManager* undoManager() const override { return &undo; }
    bool renderTargetIsExternal() const override { return external; }
    bool hasPreviewCanvas() const override { return canvas; }
    plat::PDFDisplayBox canvasDisplayBox() const override { return canvasBox; }
    bool canvasShowsImposedDocument() const override { return imposed; }
    plat::PDFDisplayBox imposedDisplayBox() const override { return imposedBox; }
    void setCanvasNeedsDisplay() override { ++redisplays; }
    void layoutDocumentView() override { ++layouts; }
    VRL_PageObject* textBoxBeingEdited() const override { return editing; }
    void endEditingTextBox(VRL_PageObject& o) override
    {
        ended.push_back(&o);
        editing = nullptr;
    }
    void didMatchAnnotationString(const std::shared_ptr<plat::PDFAnnotation>& a) override
    {
        {
            std::lock_guard lock(mutex);
            matches.push_back(a);
        }
        if (matchHook)
            matchHook();
    }

    mutable plat::UndoManager undo;
    bool external = false;
    bool canvas = true;
    bool imposed = false;
    plat::PDFDisplayBox canvasBox = plat::PDFDisplayBox::Crop;
    plat::PDFDisplayBox imposedBox = plat::PDFDisplayBox::Trim;
    int redisplays = 0;
    int layouts = 0;
    VRL_PageObject* editing = nullptr;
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
