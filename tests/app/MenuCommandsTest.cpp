// Menu items send their commands by name through the responder chain, so a
// misspelt command fails only when chosen. Every command of the menu bar must
// reach a handler of a responder that exists in some state (a document window
// with its page view, a text field with the focus, the application), or be
// listed below as belonging to a part of the program not built yet; those
// items must be disabled, never do nothing when chosen.
#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "commands/DocumentCanvasCommands.h"
#include "commands/DocumentCommands.h"
#include "commands/SpokenAudioExport.h"
#include "commands/ViewCommands.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "ocr/OcrController.h"
#include "ocr/ScannerWindowController.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ResponderChain.h"
#include "shapes/editors/EditedTextCommands.h"
#include "shapes/editors/TextBoxEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTextEdit>

#include <memory>

namespace {

// Commands whose handlers come with parts of the program not built yet: the
// canvas and its tools, the document window's panes and menus, the page
// commands, text formatting, printing set-up, OCR, imposition, scanning.
const QSet<QString>& notYetBuilt()
{
    static const QSet<QString> commands = {
        // no grammar checker on this system (the README says so)
        "toggleGrammarChecking",
    };
    return commands;
}

void collect(const QList<plat::MenuItemSpec>& items, QSet<QString>& commands)
{
    for (const plat::MenuItemSpec& item : items) {
        if (!item.command.isEmpty())
            commands.insert(item.command);
        collect(item.items, commands);
    }
}

void collectActions(QMenu* menu, QList<QAction*>& actions)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            collectActions(a->menu(), actions);
        else if (!a->isSeparator())
            actions << a;
    }
}

} // namespace

TEST(MenuCommands, EveryCommandReachesAHandlerOrIsListedAsNotYetBuilt)
{
    VRL_AppDelegate delegate;
    PDFVarnelDocument document;
    // The program installs the import and export commands, the canvas's
    // commands (the creation tools) and its view, display and find commands
    // into every document.
    VRL_DocumentCommands::install(&document);
    VRL_DocumentCanvasCommands::install(&document);
    VRL_ViewCommands::installAll(&document);
    VRL_SpokenAudioExport::install(&document);
    VRL_OCRController::install(&document);
    // The program's main routine gives the delegate the scanner window.
    VRL_ScannerWindowController::install(&delegate);
    DocumentWindowController controller(&document);
    plat::PDFView* view = controller.pdfView();
    ASSERT_TRUE(view);
    plat::PDFThumbnailView thumbnails;
    QTextEdit text;
    QLineEdit line;
    // The editor of text boxes and free-text annotations, with the commands
    // the program gives the text being edited
    // (the Format menu) and its text services (the Edit menu).
    VRL_TextBoxEditor::install();
    std::unique_ptr<VRL_TextBoxEditor> editor(
        VRL_TextBoxEditor::makeEditor(VRL_InPlaceTextEditorProvider::Kind::TextBox));
    const QList<QObject*> responders = { view, controller.window(), &controller, &document, &delegate,
        &thumbnails, &text, &line, editor.get() };

    QSet<QString> commands;
    collect(VRL_MainMenu::menuSpec().menus, commands);
    ASSERT_GT(commands.size(), 100);
    for (const QString& command : std::as_const(commands)) {
        bool handled = false;
        for (QObject* responder : responders)
            handled = handled || plat::ResponderChain::respondsTo(responder, command);
        if (notYetBuilt().contains(command))
            EXPECT_FALSE(handled) << command.toStdString()
                                  << " has a handler now: take it off the not-yet-built list";
        else
            EXPECT_TRUE(handled) << command.toStdString()
                                 << " reaches no handler (misspelt, or not built: list it)";
    }
    // The list names only commands of the menu bar.
    for (const QString& command : notYetBuilt())
        EXPECT_TRUE(commands.contains(command)) << command.toStdString() << " is in no menu";
}

// In a document window, items whose commands are not built yet are disabled,
// as are items without a command (headings of a submenu) and, while no text
// is edited, the commands only the edited text answers (Underline, Kern…).
TEST(MenuCommands, ItemsWithoutAHandlerAreDisabledInADocumentWindow)
{
    VRL_AppDelegate delegate;
    PDFVarnelDocument document;
    // The program installs the import and export commands, the canvas's
    // commands (the creation tools) and its view, display and find commands
    // into every document.
    VRL_DocumentCommands::install(&document);
    VRL_DocumentCanvasCommands::install(&document);
    VRL_ViewCommands::installAll(&document);
    VRL_SpokenAudioExport::install(&document);
    VRL_OCRController::install(&document);
    VRL_TextBoxEditor::install();
    DocumentWindowController controller(&document);
    plat::PDFView* view = controller.pdfView();
    ASSERT_TRUE(view);
    plat::ActionDispatcher dispatcher;
    dispatcher.setChainStart([view] { return view; });
    std::unique_ptr<QMenuBar> bar(VRL_MainMenu::buildMenuBar(&dispatcher));
    QList<QAction*> actions;
    for (QAction* top : bar->actions())
        if (top->menu())
            collectActions(top->menu(), actions);
    int disabled = 0;
    for (QAction* a : actions) {
        const QString command = plat::MenuItemState::command(a);
        const bool enabled = dispatcher.validateAction(a);
        const bool editedTextOnly
            = VRL_EditedTextCommands::has(command) && !plat::ResponderChain::targetFor(command, view);
        if (command.isEmpty() || notYetBuilt().contains(command) || editedTextOnly) {
            EXPECT_FALSE(enabled) << a->text().toStdString();
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            ++disabled;
        }
    }
    EXPECT_GT(disabled, 20);
}
