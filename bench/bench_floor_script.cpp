// The floor under a batch script's run: a program built on the Qt widget
// libraries that makes its application object without a display, as a run
// without windows does, evaluates one line of JavaScript and exits (run by
// bench/script-vs-mutool.sh, which sets it beside the peer's run per file).
//
//   bench_floor_script
#include <QApplication>
#include <QJSEngine>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    QJSEngine engine;
    const int answer = engine.evaluate(QStringLiteral("[1, 2].length")).toInt();
    std::fflush(nullptr);
    std::_Exit(answer == 2 ? 0 : 1);
}
