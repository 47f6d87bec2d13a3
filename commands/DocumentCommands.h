// The import and export commands of a document window's menus: each is a
// handler on the document in the responder chain. A command passes the
// password gate, asks for the file or folder in a panel (with its options),
// asks once before replacing existing files, and then runs the export on a
// worker while the window shows the progress ribbon; the outcome is
// reported on the window.
#pragma once

#include "commands/DocumentExports.h"
#include "commands/PermissionGate.h"
#include "document/PDFVarnelDocument.h"
#include "platform/ui/FilePanel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <set>

class QFormLayout;

class VRL_DocumentCommands : public QObject
{
    Q_OBJECT
public:
    // The commands (menu command names) this object answers.
    static QStringList commandNames();

    // Installs the commands into the document (once; the object lives as the
    // document's child). Returns the installed object.
    static VRL_DocumentCommands* install(PDFVarnelDocument* document);
    // Installs them into every document the shared document controller adds.
    static void installForEveryDocument();

    PDFVarnelDocument* document() const { return m_document; }

    // The commands; each may be called directly (tests, scripting).
    void exportSelectedPages();
    void exportFormData();
    void importFormData();
    void explode();
    void explodeByOutlines();
    void splitIntoEvenOddPages();
    void explodeIntoBitmaps();
    void exportText();
    void insertDocument();
    // Imports the files as Insert Document does, their pages before the page
    // at startIndex (the page count appends), on a worker with the progress
    // ribbon; what could not be imported is reported. False (with a beep)
    // while another long job runs. tellSkipped names in the report the files
    // of kinds that are not imported.
    bool importFiles(
        const QStringList& paths, qint64 startIndex, bool useFileNames = false, bool tellSkipped = false);
    // Appends a file the system handed over while documents accumulate into
    // this one: the files handed over together are imported as one run
    // after the last page (after the long job that runs, if one does), and
    // a file of a kind that is not imported is reported with the others.
    void appendHandedOverFile(const QString& path);
    // The same for a document of the program (the shell's file importer);
    // other documents take nothing.
    static void appendHandedOverFileTo(plat::Document* document, const QString& path);
    void interleaveDocuments();
    // DocumentImportCommands.cpp
    void overlayDocument();
    void mergeAnnotations();

    // The panel the running command shows (tests drive it), else null.
    plat::FilePanel* currentPanel() const { return m_panel; }
    // Called on the main thread with each finished export (tests wait on it).
    std::function<void(const VRL_FilesOutcome&)> onFinished;

    // The pages selected in the side list that shows (the document's
    // selection, sorted indexes); empty when none.
    std::set<qint64> selectedPageIndexes() const;
    // The document file's name with its extension, else the window's name.
    QString fileName() const;
    // The base name of the files: the document file's name without its
    // extension, else "Untitled".
    QString baseName() const;

private:
    explicit VRL_DocumentCommands(PDFVarnelDocument* document);
    QWidget* window() const;
    bool idle() const;
    // The panel a menu export shows, and what to do with its result.
    struct ExportPanel
    {
        plat::FilePanel* panel;
        std::function<void(int result)> closed;
    };
    // The steps of a menu export: nothing while another command runs; the
    // permission gate passed (it runs the command again once the user
    // allows it); then build makes the panel and fills the rows of its
    // accessory, and the panel is shown. Its result goes to closed while the
    // document is there; closed runs the export in the background
    // (confirmAndRun).
    void runExport(void (VRL_DocumentCommands::*command)(), VRL_PermissionGate::Command gate,
        const std::function<ExportPanel(QFormLayout* accessory)>& build);
    // The background parts of the outline and text exports, once their panel closed.
    void explodeOutlinesInto(const QString& folder, bool appendNext, const QString& filterPath);
    void exportTextTo(const QString& chosen, VRL_DocumentExports::TextFormat textFormat,
        VRL_DocumentExports::TextSource textSource);
    // Asks once before the export replaces existing files, then runs `work`
    // on a worker and reports its outcome: a failure under failureTitle, a
    // success with doneMessage in an alert when one is given.
    void confirmAndRun(const QStringList& existing, std::function<VRL_FilesOutcome(bool replace)> work,
        const QString& failureTitle, const QString& doneMessage = {});
    void run(
        std::function<VRL_FilesOutcome()> work, const QString& failureTitle, const QString& doneMessage = {});
    void report(
        const VRL_FilesOutcome& outcome, const QString& failureTitle, const QString& doneMessage = {});

    QPointer<PDFVarnelDocument> m_document;
    QPointer<plat::FilePanel> m_panel;
    int m_runs = 0; // runs begun and not yet reported
    QStringList m_handedOver; // files handed over, not yet imported
    bool m_handOverPlanned = false;
    void importHandedOverFiles();
};
