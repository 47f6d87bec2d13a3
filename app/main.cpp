// PDF Varnel: the program's entry point and the top of the layers: it may
// reach every library of the program. It installs what the lower layers
// cannot know (the document class, the watermark transformers, the hooks of
// the application delegate into open documents), then runs the launch on the
// UI kit's application: the delegate's first launch step, the files given on
// the command line, the second launch step. A later start hands its files to
// this process, which opens them the same way.
#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/BookmarksTree.h"
#include "app/CommandLine.h"
#include "app/GraphicalSession.h"
#include "commands/DocumentCanvasCommands.h"
#include "commands/DocumentCommands.h"
#include "commands/PageSurgeryCommands.h"
#include "commands/SpokenAudioExport.h"
#include "commands/ViewCommands.h"
#include "document/PDFVarnelDocument.h"
#include "inspectors/AnnotationPropertiesRibbon.h"
#include "inspectors/AnnotationsInspector.h"
#include "inspectors/InspectorPresenter.h"
#include "model/WatermarkTransformer.h"
#include "ocr/OcrController.h"
#include "ocr/OcrElementInspector.h"
#include "ocr/OcrLanguageData.h"
#include "ocr/ScannerWindowController.h"
#include "scripting/ScriptLaunch.h"
#include "shapes/ShapeArchiving.h"
#include "shapes/editors/TextBoxEditor.h"

#include "platform/base/Paths.h"
#include "platform/base/SafeFiles.h"
#include "platform/l10n/LanguageLoader.h"
#include "platform/l10n/Strings.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/FontSystem.h"

#include <QMainWindow>
#include <QStringList>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // A file size limit makes a save fail with its reason, not end the program.
    plat::ignoreFileSizeLimitSignal();
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    // --help and --version answer without a display.
    if (const auto early = VRL_CommandLine::parse(rawArguments, QStringLiteral(PDF_VARNEL_VERSION));
        early.kind == VRL_CommandLine::Result::Help || early.kind == VRL_CommandLine::Result::Version) {
        std::fputs(qPrintable(early.text), stdout);
        return 0;
    }
    // A batch script needs no display, and no fonts read ahead for windows.
    if (const auto early = VRL_CommandLine::parse(rawArguments, QStringLiteral(PDF_VARNEL_VERSION));
        early.kind == VRL_CommandLine::Result::Run && early.noWindow) {
        plat::FontSystem::noWindowsWillShow();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Its event loop serves no desktop: the plain one starts for less
        // than the GLib one.
        if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
            qputenv("QT_NO_GLIB", "1");
    }
    // Without a display Qt would end the process with its own message.
    if (const QString missing = VRL_GraphicalSession::missingDisplayMessage(rawArguments);
        !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }

    // The program's application object installs the PDF layer's class
    // substitution before any document exists.
    VRL_Application qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PDF Varnel"));
    QApplication::setApplicationDisplayName(QStringLiteral("PDF Varnel"));
    QApplication::setApplicationVersion(QStringLiteral(PDF_VARNEL_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    // The toolkit has taken its own options (-platform, -style...) out.
    const QStringList arguments = QApplication::arguments();
    const auto commandLine = VRL_CommandLine::parse(arguments, QApplication::applicationVersion());
    if (commandLine.kind != VRL_CommandLine::Result::Run) {
        std::fputs(qPrintable(commandLine.text),
            commandLine.kind == VRL_CommandLine::Result::Error ? stderr : stdout);
        return commandLine.exitStatus();
    }
    plat::LanguageLoader::install(QStringLiteral("pdf-varnel"),
        plat::LanguageLoader::localeFromArguments(arguments),
        { plat::Paths::resourceDir() + QStringLiteral("/translations") });

    // Page records decode the drawing objects they hold; text boxes are
    // edited in place with the editor widget.
    VRL_registerShapeClasses();
    VRL_TextBoxEditor::install();

    // The shared document controller exists before anything asks for it.
    VRL_AppDelegate::registerDocumentTypes(plat::DocumentController::shared());
    // Every document answers the import and export commands of its menus.
    VRL_DocumentCommands::installForEveryDocument();
    VRL_SpokenAudioExport::installForEveryDocument();
    // Every canvas marks up text and makes objects through its document's commands.
    VRL_DocumentCanvasCommands::installForEveryDocument();
    // Every document answers its view, display and find commands.
    VRL_ViewCommands::installForEveryDocument();
    // Double-clicked objects open their inspectors beside them.
    VRL_InspectorPresenter::installShared();
    // Every document splits, tiles and merges its pages.
    VRL_PageSurgeryCommands::installForEveryDocument();
    // Every document recognises the text of its pages.
    VRL_OCRController::installForEveryDocument();
    // Double-clicked recognised words open their correction popover.
    VRL_OCRElementInspectorViewController::install();
    // A batch script opens its files without windows and quits with its status.
    if (commandLine.noWindow) {
        const int status = VRL_ScriptLaunch::runWithoutWindows(commandLine.script, commandLine.files);
        // The run's documents are written and closed. What the process still
        // owes is done now (work handed to the shared threads, the
        // preferences, the private temporary folder, the output); the
        // application object is then not taken down: its font database would
        // read the whole font configuration only to free it, a good part of a
        // one-file run.
        QThreadPool::globalInstance()->waitForDone();
        plat::UserDefaults::standard().synchronize();
        plat::Paths::removePrivateTemp();
        std::fflush(nullptr);
        std::_Exit(status);
    }

    plat::Application application;
    VRL_AppDelegate delegate;
    // What a background job throws and cannot tell itself is told in an alert.
    VRL_AppDelegate::installWorkerFailureAlert();
    // The OCR set-up sheet lists the shell's languages and downloads them.
    VRL_OCRLanguageData::setCatalogue([&delegate] { return delegate.ocrLanguages()->ocrLanguages(); });
    VRL_OCRLanguageData::setDownloader(
        [&delegate](const QString& code) { delegate.ocrLanguages()->downloadLanguageWithCode(code); });
    // "Import from Scanner…" opens the scanner window.
    VRL_ScannerWindowController::install(&delegate);
    delegate.setTransformerRegistration(
        [] { TQIsNotTilingWatermarkTransformer::registerNamedTransformers(); });
    application.setDelegate(&delegate);
    // The annotations panel, shown and hidden by the ribbons' last segment.
    delegate.setInspectorPanel(VRL_AnnotationsInspector::shared());
    VRL_AnnotationPropertiesRibbon::shared()->setPanelToggle(
        [&delegate] { delegate.toggleInspectorPanelVisibility(); });
    // Gathering handed-over files into one document and going to a
    // bookmark's page reach into open documents.
    delegate.setFileImporter(&VRL_DocumentCommands::appendHandedOverFileTo);
    delegate.setPageShower([](plat::Document* document, quint64 rawPageIndex) {
        if (auto* d = qobject_cast<PDFVarnelDocument*>(document))
            d->showPageAtIndex(rawPageIndex);
    });
    PDFVarnelDocument::setBookmarkAdder([&delegate](const QString& name, const QUrl& url, quint64 page) {
        delegate.addUserBookmark(VRL_BookmarksTreeItem::bookmark(name, url, page));
    });

    const QStringList launchArguments
        = VRL_CommandLine::launchArguments(arguments.value(0), commandLine.files);
    if (!application.launch(launchArguments)) {
        // The files went to the instance that already runs; the script
        // runs there too, and this start ends with its status.
        if (commandLine.script.isEmpty())
            return 0;
        return VRL_ScriptLaunch::runInRunningProgram(
            commandLine.script, plat::Application::filesFromArguments(launchArguments));
    }
    // The menu window shows only when no document window opened.
    delegate.updateApplicationWindowVisibility();
    // Scripts from other programs, and the one the command line names.
    VRL_ScriptLaunch::installService();
    if (!commandLine.script.isEmpty())
        VRL_ScriptLaunch::runAfterLaunch(commandLine.script);
    return QApplication::exec();
}
