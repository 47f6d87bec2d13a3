// The check of the name confirmed in the document's open and save panels,
// chosen by the panel's prompt: "Save" refuses a name while a password to
// open the file is required but no owner password is set; "Explode" and
// "Split" map the name to one of the files that export writes; every other
// prompt passes the name. The user default "VRL_IgnoreFileNameSafetyWhenSaving"
// passes every name.
#pragma once

#include <QString>

class PDFVarnelDocument;
struct VRL_SaveOptions;

namespace plat {
class FilePanel;
}

namespace VRL_PanelNameCheck {

// What the check of a confirmed name reads of the document.
struct Context
{
    QString folder; // the panel's current folder
    qint64 pageCount = 0;
    quint64 pagesPerFile = 1;
    bool requirePasswordToOpen = false;
    bool hasUserPassword = false;
    bool hasOwnerPassword = false;
    bool ignoreSafety = false; // "VRL_IgnoreFileNameSafetyWhenSaving"
};

// An empty result refuses the name.
QString validateFileName(const QString& name, const QString& prompt, const Context& context);
// The error text of a refused destination.
QString invalidDestinationText(const QString& path, const QString& prompt, const Context& context);

// The context of a chosen path: its folder, the document's page count and
// pages per file, the save options given and the user default.
Context contextFor(const QString& path, const PDFVarnelDocument* document, const VRL_SaveOptions& options);
// Checks a chosen path as the panel with that prompt does: true when it
// passes; otherwise beeps, tells the user why in a sheet on the panel and
// gives false.
bool confirm(plat::FilePanel* panel, const QString& path, const QString& prompt, const Context& context);
// Makes the panel check every confirmed path with the document's save options.
void install(plat::FilePanel* panel, PDFVarnelDocument* document, const QString& prompt);

} // namespace VRL_PanelNameCheck
