/*
 * Writes a desktop entry that offers the program for PDF files, and recognises entries it wrote
 * before. Ownership rests on a marker line that entryText() writes and programOfOurEntry() looks
 * for; a separate key holds the program's path, so that install() can see whether it still exists.
 * install() checks the folder, then any existing file, and writes only where there is none or a
 * stale one of its own.
 */
#include "app/PdfService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace VRL_PDFService {

namespace {

// Changing this text makes entries already installed look like somebody else's, and install()
// would then return Failed for them.
const char* const kMarker = "X-PDF-Varnel-Service=true";

// Exec= quoting of the desktop-entry format: the program in double quotes
// with ", `, $ and \ escaped, then every backslash doubled for the file.
QString quotedExec(const QString& executable)
{
    QString quoted;
    for (const QChar c : executable) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The outer quotes are added after the escaping, so they stay unescaped themselves.
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Must follow the first escaping: /opt/a$b becomes "/opt/a\$b" with its quotes, and then
    // "/opt/a\\$b" in the file.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // A single % starts a field code in Exec, so a literal one is doubled.
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return quoted;
}

// The program an entry of ours starts, or empty when the entry is not ours.
QString programOfOurEntry(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened or is larger than 64 KiB counts as not ours, so it is left
    // untouched.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    if (!text.contains(QLatin1String(kMarker)))
        return {};
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("X-PDF-Varnel-Program=")))
            continue;
        return line.mid(int(qstrlen("X-PDF-Varnel-Program="))).trimmed();
    }
    // Must not be empty, since empty means a foreign file. No program of this name normally
    // exists, so install() replaces the entry.
    return QStringLiteral("?"); // ours, without a readable program
}

QString escapeValue(const QString& value)
{
    QString v = value;
    // Backslashes go first; otherwise those added for line breaks below would be doubled too. An
    // unescaped line break would end the value and start a new line of the entry.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    v.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return v;
}

} // namespace

QString entryFileName()
{
    return QStringLiteral("pdf-varnel-open-pdf.desktop");
}

QString applicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

QString entryText(const QString& executable, const QString& name)
{
    QString t;
    t += QLatin1String("[Desktop Entry]\n");
    t += QLatin1String("Type=Application\n");
    t += QLatin1String("Version=1.0\n");
    t += QLatin1String("Name=") + escapeValue(name) + QLatin1Char('\n');
    // The field code for a list of files is added after the quoting, so its % is not doubled.
    t += QLatin1String("Exec=") + quotedExec(executable) + QLatin1String(" %F\n");
    t += QLatin1String("MimeType=application/pdf;\n");
    t += QLatin1String("Terminal=false\n");
    // Keeps the entry out of application menus while its MIME type stays registered.
    t += QLatin1String("NoDisplay=true\n");
    t += QLatin1String(kMarker) + QLatin1Char('\n');
    t += QLatin1String("X-PDF-Varnel-Program=") + escapeValue(executable) + QLatin1Char('\n');
    return t;
}

Outcome install(const QString& folder, const QString& executable, const QString& name)
{
    if (folder.isEmpty())
        return Outcome::NoFolder;
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir()) {
        // Something that exists here but is not a folder is left alone.
        if (folderInfo.exists() || !QDir().mkpath(folder))
            return Outcome::CannotCreateFolder;
    }
    const QString path = QDir(folder).filePath(entryFileName());
    const QFileInfo entry(path);
    // exists() follows links and is false for a dangling one, so links are tested separately.
    if (entry.exists() || entry.isSymLink()) {
        const QString program = programOfOurEntry(path);
        if (program.isEmpty() || entry.isSymLink() || !entry.isFile())
            return Outcome::Failed; // somebody else's file: never replaced
        const QFileInfo target(program);
        if (target.isFile() && target.isExecutable())
            return Outcome::AlreadyInstalled;
        // Ours, but the program it starts is gone: replaced below.
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::Failed;
    // The result needs no check here: QSaveFile remembers a write error and commit() then fails.
    file.write(entryText(executable, name).toUtf8());
    if (!file.commit())
        return Outcome::Failed;
    QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return Outcome::Installed;
}

QString message(Outcome outcome)
{
    // These texts are also the keys the preferences window translates by, so a changed wording
    // needs a changed table.
    switch (outcome) {
    case Outcome::Installed:
        return QStringLiteral("Successfully installed PDF Varnel as a PDF service.");
    case Outcome::AlreadyInstalled:
        return QStringLiteral("PDF Varnel is already installed as a PDF service");
    case Outcome::CannotCreateFolder:
        return QStringLiteral("Could not create the \"PDF Services\" Services directory");
    case Outcome::Failed:
        return QStringLiteral("Could not install PDF Varnel as a PDF service.");
    case Outcome::NoFolder:
        break;
    }
    return {};
}

} // namespace VRL_PDFService
