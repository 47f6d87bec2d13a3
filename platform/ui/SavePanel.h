// A save panel: Qt's non-native file dialog with an accessory widget, allowed
// file types, a validation hook and a name field that can be renamed while the
// panel is open; begun as a sheet on a window with a completion.
//
// Allowed types are type identifiers ("com.adobe.pdf") or bare extensions
// ("pdf"). Choosing an existing file asks, in a sheet on the panel, whether to
// replace it.
#pragma once

#include "platform/ui/FilePanel.h"

#include <QStringList>
#include <QUrl>

namespace plat {

class SavePanel : public FilePanel
{
    Q_OBJECT
public:
    explicit SavePanel(QObject* parent = nullptr);

    void setNameFieldLabel(const QString& label);

    // Narrows the types offered; while the panel is open, a name whose
    // extension is no longer allowed gets the first allowed extension.
    void setAllowedFileTypes(const QStringList& types);
    QStringList allowedFileTypes() const { return m_allowedTypes; }
    // The extensions the allowed types stand for, first the preferred one.
    QStringList allowedExtensions() const;

    void setNameFieldStringValue(const QString& name);
    QString nameFieldStringValue() const;

    QString directory() const;

    // The chosen file once the panel ended with OK.
    QString filePath() const { return m_chosen.value(0); }
    QUrl url() const { return m_chosen.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_chosen.first()); }

    // What the user's Save button does (tests drive the panel so).
    void save();

    // The file-name extensions a type identifier stands for.
    static QStringList extensionsForType(const QString& type);

private:
    bool acceptPaths(const QStringList& paths) override;
    void prepareToBegin() override;
    void applyTypes(bool renameField);

    QStringList m_allowedTypes;
    QString m_confirmedReplace;
};

} // namespace plat
