// PDF Varnel: program entry point.
#include "platform/pdf/PDFDocument.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PDF Varnel"));
    QApplication::setApplicationVersion(QStringLiteral(PDF_VARNEL_VERSION));

    const QStringList files = QApplication::arguments().mid(1);
    int shown = 0;
    for (const QString& file : files) {
        const auto document = plat::PDFDocument::fromFile(file);
        const int pages = document ? document->pageCount() : -1;
        auto* window = new QMainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QFileInfo(file).fileName());
        const QString text = pages < 0
            ? QApplication::translate("Document", "Failed to open document.")
            : QApplication::translate("Document", "%n page(s)", nullptr, pages);
        window->setCentralWidget(new QLabel(text, window));
        window->resize(800, 600);
        window->show();
        ++shown;
    }
    if (shown == 0) {
        auto* window = new QMainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("PDF Varnel"));
        window->resize(800, 600);
        window->show();
    }
    return QApplication::exec();
}
