// Shared by the fuzz targets: the input as Qt bytes, the application object
// some readers need, quiet logging, and the check that turns a broken
// promise of a reader (something lost, a position outside its text) into a
// finding.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace varnel::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The readers' warnings are expected for hostile input; printing them would
// only slow the search. Fatal messages still end the run.
inline void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

// A Qt application object (Gui: fonts, colours, images), offscreen, with the
// standard paths in test mode so that nothing is written among the user's
// files. Made once, kept for the whole run.
inline void startApplication(bool gui)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler(quietMessages);
    if (gui)
        new QGuiApplication(argc, argv);
    else
        new QCoreApplication(argc, argv);
}

[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "fuzz: check failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

} // namespace varnel::fuzz

#define VARNEL_FUZZ_CHECK(condition)                                                                         \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            varnel::fuzz::fail(#condition, __FILE__, __LINE__);                                              \
    } while (false)
