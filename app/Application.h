// VRL_Application: the program's application object. Constructing it installs
// the class substitution of the PDF layer (before any document exists), and
// it filters the exceptions that reach the event loop: three known harmless
// reasons are written to the log as one line and dropped, every other
// exception goes to the ordinary reporting.
#pragma once

#include <QApplication>
#include <QString>

class VRL_Application : public QApplication
{
    Q_OBJECT
public:
    VRL_Application(int& argc, char** argv);

    // Installs the program's document and page types (once per process).
    static void load();

    bool notify(QObject* receiver, QEvent* event) override;

    // An exception that reached the event loop. Returns true when it was one
    // of the filtered reasons (logged as one line).
    static bool reportException(const QString& reason, const QString& description);
    // Whether a reason is one of the three filtered ones (exact comparison).
    static bool isFilteredReason(const QString& reason);
};
