// Outline trees written and read as short texts for the outline suites:
// "A(B C) D" is A with the children B and C, then D. A label may carry its
// target page index after '@' ("A@2"); open outlines carry '+' ("A+(B)").
#pragma once

#include "document/PDFVarnelDocument.h"
#include "model/OutlineExtensions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace outlines_test {

// Builds the children of parent from the text (see above); targets are pages
// of the document when one is given.
inline void build(
    const std::shared_ptr<plat::PDFOutline>& parent, const QString& text, const PDFVarnelDocument* document)
{
    std::vector<std::shared_ptr<plat::PDFOutline>> stack { parent };
    std::shared_ptr<plat::PDFOutline> last;
    QString word;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        auto o = std::make_shared<plat::PDFOutline>();
        QString label = word;
        if (label.endsWith(QLatin1Char('+'))) {
            o->setIsOpen(true);
            label.chop(1);
        }
        const qsizetype at = label.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            if (document)
                o->setDestination(plat::PDFDestination(
                    document->objectInPagesAtIndex(label.mid(at + 1).toInt()), QPointF(10, 20)));
            label = label.left(at);
        }
        o->setLabel(label);
        stack.back()->insertChild(o, stack.back()->numberOfChildren());
        last = o;
        word.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char(' ')) {
            flush();
        } else if (c == QLatin1Char('(')) {
            flush();
            stack.push_back(last);
        } else if (c == QLatin1Char(')')) {
            flush();
            stack.pop_back();
        } else {
            word += c;
        }
    }
    flush();
}

// The tree as text; with pages, each outline aimed at a page carries "@index".
inline QString describe(const plat::PDFOutline* parent, const PDFVarnelDocument* document = nullptr)
{
    if (!parent)
        return QStringLiteral("<none>");
    QStringList parts;
    for (qint64 i = 0; i < parent->numberOfChildren(); ++i) {
        const auto child = parent->childAtIndex(i);
        QString part = child->label();
        if (document && child->destination().isValid()) {
            const auto pdf = document->sourcePDFDocument();
            part += QLatin1Char('@') + QString::number(pdf->indexForPage(child->destination().page().get()));
        }
        if (child->numberOfChildren() > 0)
            part += QLatin1Char('(') + describe(child.get(), document) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

inline QString describe(const PDFVarnelDocument* document, bool withPages = false)
{
    const auto pdf = document->sourcePDFDocument();
    return describe(pdf ? pdf->outlineRoot().get() : nullptr, withPages ? document : nullptr);
}

// The outline found by its label (depth first), or null.
inline std::shared_ptr<plat::PDFOutline> find(const PDFVarnelDocument* document, const QString& label)
{
    const auto root = document->sourcePDFDocument()->outlineRoot();
    for (auto o = root && root->numberOfChildren() ? root->childAtIndex(0) : nullptr; o; o = nextOutline(*o))
        if (o->label() == label)
            return o;
    return nullptr;
}

// mutool's listing of the file's outline; nothing without mutool.
inline std::optional<QString> mutoolOutline(const QString& path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(QStringLiteral("mutool"), { QStringLiteral("show"), path, QStringLiteral("outline") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Documents of N pages in a private folder, opened as the program does.
class Files
{
public:
    QString write(int pages, const QString& name = QStringLiteral("pages.pdf"))
    {
        QStringList texts;
        for (int i = 0; i < pages; ++i)
            texts << QStringLiteral("Page %1").arg(i + 1);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(texts)));
        return path;
    }

    std::unique_ptr<PDFVarnelDocument> open(const QString& path)
    {
        auto document = std::make_unique<PDFVarnelDocument>();
        plat::Error error;
        EXPECT_TRUE(document->initWithContentsOfUrl(
            QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error))
            << error.toString().toStdString();
        document->undoManager()->removeAllActions();
        return document;
    }

    // A document of N pages whose outline is the tree.
    std::unique_ptr<PDFVarnelDocument> withTree(int pages, const QString& tree)
    {
        auto document = open(write(pages, QStringLiteral("tree%1.pdf").arg(m_count++)));
        const auto root = std::make_shared<plat::PDFOutline>();
        build(root, tree, document.get());
        document->sourcePDFDocument()->setOutlineRoot(root);
        return document;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

} // namespace outlines_test
