// The user's imposition templates, kept in "PDF Varnel Imposition
// Templates.plist" of the program's folder: an XML property list whose root
// holds "impositionTemplates" (one dictionary per template) and "version"
// ("4"). A file that exists but cannot be read or parsed is never written
// over: it is copied aside as "… (unreadable).plist" first.
#pragma once

#include "imposition/ImpositionResult.h"
#include "imposition/ImpositionTemplate.h"
#include "platform/store/PlistValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

using ImpositionTemplateList = QList<std::shared_ptr<VRL_ImpositionTemplate>>;

struct ImpositionTemplatesRead
{
    ImpositionTemplateList templates; // sorted by name
    QStringList messages; // what the user is told, in order
};

class ImpositionTemplatesFile
{
public:
    // folder: the program's folder in the user's data folder; empty when it
    // cannot be determined. defaultTemplates: the file new users start with
    // (none when empty).
    explicit ImpositionTemplatesFile(QString folder, QString defaultTemplates = {});

    static QString fileName();
    QString path() const;

    // Reads every template. A missing file is made from the default
    // templates (or written empty); templates that are refused are left out
    // of the list and said so, and written back unchanged after the others;
    // identifiers repeated in the file are made new.
    ImpositionTemplatesRead read();
    // Writes the whole list, atomically, with mode 0644. A file this object
    // found unreadable is copied aside before it is replaced.
    ImpositionStatus write(const ImpositionTemplateList& templates);

    // The template made when the list is empty.
    static std::shared_ptr<VRL_ImpositionTemplate> sampleTemplate();

private:
    QString m_folder;
    QString m_defaultTemplates;
    bool m_keepAside = false; // the file at path() could not be read or parsed
    plat::PlistArray m_refused; // entries of the file that are no template this version takes
};
