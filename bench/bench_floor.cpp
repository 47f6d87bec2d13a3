// What any program built on the Qt widget libraries of this system costs
// before it does anything of its own: the floor under the program's start
// and under its window's memory (run by bench/script-vs-mutool.sh and
// bench/pdfview-vs-mutool.sh, which set it beside the peer's figures).
//
//   bench_floor start          load the widget libraries and return from main
//   bench_floor window [W H]   show a main window of W x H (default 1400 x
//                              1000) with a menu bar, a tool bar and a label,
//                              and exit once it is painted
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "start") == 0)
        return 0;
    if (argc < 2 || std::strcmp(argv[1], "window") != 0) {
        std::fprintf(stderr, "usage: bench_floor start | window [WIDTH HEIGHT]\n");
        return 1;
    }
    const int width = argc >= 4 ? std::atoi(argv[2]) : 1400;
    const int height = argc >= 4 ? std::atoi(argv[3]) : 1000;
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* title : { "File", "Edit", "View", "Window", "Help" })
        window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));
    window.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Tool"));
    auto* label = new QLabel(QStringLiteral("page"));
    window.setCentralWidget(label);
    struct AfterPaint : QObject
    {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, [] {
                    std::fflush(nullptr);
                    std::_Exit(0);
                });
            return false;
        }
    } afterPaint;
    label->installEventFilter(&afterPaint);
    window.resize(width, height);
    window.show();
    QTimer::singleShot(60000, [] { std::_Exit(2); });
    return QApplication::exec();
}
