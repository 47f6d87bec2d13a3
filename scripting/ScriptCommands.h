// The script commands sent to documents and pages: select text and mark it
// up, sort, save, deskew, recognise text, refresh and export. A command is
// a method of its receiver's script object (`doc.export({to: "/tmp/a.pdf"})`,
// `page.highlight()`); its one argument is an object of named arguments.
// The engine gives each script object of a class the commands registered for
// that class (the table in ScriptCommands.cpp); the handlers call the same
// code as the window's menus.
//
// A command that fails throws a script error with the number and text the
// command sets (see VRL_ScriptEngine).
#pragma once

#include <QJSValue>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

class PDFVarnelDocument;
class QEventLoop;
class VRL_ScriptEngine;
class VRL_ScriptObject;
class VRL_PDFView;

namespace plat {
class PDFSelection;
}

namespace VRL_ScriptCommands {

// The command's receiver and its evaluated arguments.
struct Call
{
    VRL_ScriptEngine& engine;
    VRL_ScriptObject& receiver;
    QVariantMap arguments;
};
using Handler = std::function<QJSValue(Call& call)>;

struct Command
{
    QString className; // the receiver's class ("document", "page")
    QString name; // the method's name in scripts
    Handler handler;
};

// The file name under which the commands' methods run (their frames are
// no place in the script).
inline constexpr const char* kMethodsFileName = "varnel-commands";

// Every command, in registration order.
const QList<Command>& commands();
// Gives the engine's value of a script object the commands of its class,
// and toJSON(), which answers the object's specifier (JSON.stringify of an
// object of the program writes the expression that names it).
void attachCommands(VRL_ScriptEngine& engine, QObject* object, QJSValue& value);

// ---- the tables of the command files
QList<Command> textCommands();
QList<Command> documentCommands();
QList<Command> exportCommands();

// ---- helpers the command files share
// A four-character code given as its text or as its number (the four bytes,
// most significant first); nullopt for anything else.
std::optional<QString> codeArgument(const QVariant& value);
// A file given as an absolute path or a file URL; nullopt for anything else,
// a folder included (a path ending with "/" or naming a folder).
std::optional<QString> fileArgument(const QVariant& value);
// The canvas of the document's window, null when it has none.
VRL_PDFView* canvasOf(PDFVarnelDocument* document);
// Starts an operation that calls the function it is handed when it has ended
// (on the main thread), and runs the event loop until then: the script's next
// command finds the operation's work done.
void waitUntilDone(const std::function<void(std::function<void()> done)>& start);
// Runs the loop of a command that waits until it quits, or until the script
// is stopped (stopWaiting).
void runWaitLoop(QEventLoop& loop);
// Ends every wait of the running script's commands (main thread); the work
// they waited for goes on by itself.
void stopWaiting();
// The text selection scripts work on: the canvas's; a document without a
// window keeps its own, so that a batch script can select and mark up too.
plat::PDFSelection currentSelection(PDFVarnelDocument* document);
void setCurrentSelection(PDFVarnelDocument* document, const plat::PDFSelection& selection);

// ---- the text positions of the select-text command, counted from 0
// Offsets of every occurrence of the needle, without regard to case, each
// search starting after the previous occurrence (so none overlaps).
QList<qint64> occurrenceOffsets(const QString& text, const QString& needle);
// The n-th (from 1) word, a maximal run of letters and digits, and the n-th
// line, a run up to a line end after the white space before it, as [start,
// end); nullopt when the text has fewer.
std::optional<std::pair<qint64, qint64>> nthWord(const QString& text, qint64 n);
std::optional<std::pair<qint64, qint64>> nthLine(const QString& text, qint64 n);
// The range [s, e) the arguments name in the text (the page command's rules);
// nullopt when they name nothing (the selection is cleared).
std::optional<std::pair<qint64, qint64>> pageTextRange(const QString& text, const QVariantMap& arguments);

// Page numbers (from 1) of the export's range strings: "n", or "a-b" for a
// to b (nothing when b < a), ends clamped to the document; numbers outside
// 1 … pageCount are left out; order and repeats are kept.
QList<qint64> pageNumbersOfRanges(const QStringList& ranges, qint64 pageCount);

} // namespace VRL_ScriptCommands
