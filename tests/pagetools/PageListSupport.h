// Documents for the page list tests: a PDF of N pages whose pages carry the
// source names A, B, C ... so that an order of pages reads as a word, opened
// as the program's document, with the application services (clipboard cache,
// documents by session ID) that the page list uses.
#pragma once

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <vector>

namespace pagetools_test {

class Documents
{
public:
    Documents()
    {
        m_services.setDocumentLookup([this](const QString& id) -> QObject* {
            for (const auto& document : m_documents)
                if (document->sessionID() == id)
                    return document.get();
            return nullptr;
        });
    }

    // A document of `letters.size()` pages named by the letters.
    PDFVarnelDocument* open(const QString& letters, const QString& fileName = QStringLiteral("pages.pdf"))
    {
        QStringList texts;
        for (const QChar c : letters)
            texts << QStringLiteral("Page %1").arg(c);
        const QString path = m_dir.filePath(QString::number(m_documents.size()) + fileName);
        EXPECT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(texts)));
        auto document = std::make_unique<PDFVarnelDocument>();
        plat::Error error;
        EXPECT_TRUE(document->initWithContentsOfUrl(
            QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error))
            << error.toString().toStdString();
        for (qsizetype i = 0; i < letters.size(); ++i)
            document->objectInPagesAtIndex(i)->setPrivSourceName(QString(letters.at(i)));
        document->undoManager()->removeAllActions();
        m_documents.push_back(std::move(document));
        return m_documents.back().get();
    }

    // The pages' source names in page order.
    static QString names(const PDFVarnelDocument* document)
    {
        QString word;
        for (qint64 i = 0; i < document->countOfPages(); ++i)
            word += document->objectInPagesAtIndex(i)->sourceName();
        return word;
    }

    void close(PDFVarnelDocument* document)
    {
        std::erase_if(m_documents, [document](const auto& d) { return d.get() == document; });
    }

    VRL_AppServices& services() { return m_services; }
    QString folder() const { return m_dir.path(); }

private:
    VRL_AppServices m_services;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<PDFVarnelDocument>> m_documents;
};

} // namespace pagetools_test
