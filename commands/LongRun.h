// One long run of the import and export commands on a document: busy, the
// window dimmed, the progress ribbon with its Cancel and the end message;
// for an import, one undo step named at the end. And the main-thread hop
// every model change of a run takes.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PDFVarnelDocument;

class VRL_LongRun
{
public:
    // An export writes files: its counted bar appears at once. An import
    // changes the document: its bar slides in, and its changes make one undo
    // step (named with setActionName).
    enum class Kind { Export, Import };

    // Runs fn on the main thread, waiting for it (at once on the main thread).
    static void onMain(const std::function<void()>& fn);

    // Made and destroyed on the worker; every step it takes runs on the main
    // thread. A run with a maximum shows a counted bar (0 to maximum) under
    // the text, one without an open-ended one.
    VRL_LongRun(PDFVarnelDocument& document, Kind kind, const QString& text, const QString& endMessage,
        std::optional<double> maximum = std::nullopt);
    ~VRL_LongRun();
    VRL_LongRun(const VRL_LongRun&) = delete;
    VRL_LongRun& operator=(const VRL_LongRun&) = delete;

    // Whether the user cancelled; a run that was told so ends with
    // "Cancelled" on its ribbon rather than its end message.
    bool cancelled() const;
    // The run's failure lines (its outcome's, made before the run and so
    // still there at its end): a run that ends with any, or that ends by an
    // exception, says so on its ribbon, never its end message.
    void watchFailures(const QStringList& failures) { m_failures = &failures; }
    // Counts one step of the bar, showing text when one is given.
    void step(const QString& text = {});
    // The name of the undo step of an import (set on the main thread when
    // the run ends).
    void setActionName(const QString& name) { m_actionName = name; }

private:
    PDFVarnelDocument& m_document;
    Kind m_kind;
    QString m_actionName;
    mutable bool m_sawCancel = false;
    const QStringList* m_failures = nullptr;
    // Exceptions in flight when the run began: more at its end means the
    // run is left by one.
    int m_exceptionsAtStart;
};
