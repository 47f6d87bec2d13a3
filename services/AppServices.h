// VRL_AppServices: the application-wide services that the model, the drawing
// objects and the document reach without the shell: the last-used drawing
// styles new objects take, the shared length formatter, the clipboard cache,
// note icon names, the program's folders and the look-up of an open document
// by its session ID. The application delegate owns the one instance and
// offers the same services under its own name; lower layers ask shared().
//
// Qt Core and Gui only: nothing here opens a window.
#pragma once

#include "foundation/MetricsFormatter.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

// The last-used drawing styles new objects take (in memory only).
struct VRL_LastUsedStyles
{
    std::optional<QColor> textColor, fillColor, strokeColor, highlightStrokeColor, strikethroughStrokeColor,
        underlineStrokeColor;
    bool drawsFill = false;
    quint64 strokeStyle = 0;
    double lineWidth = 0;
    QVariantList dashPattern;
    double horizontalCornerRadius = 0, verticalCornerRadius = 0, strokePatternPhase = 0;
    double opacity = 0;
    int fillBlendMode = 0;
    bool usesEvenOddRule = false, linkStrokePatternToLineWidth = false;
    quint64 lineJoinStyle = 0, lineCapStyle = 0;
    quint64 numberOfPolygonSides = 0;
    std::optional<QFont> formFieldFont;
    bool hasCallout = false, hasCalloutKnee = false;
};

class VRL_AppServices : public QObject
{
    Q_OBJECT
public:
    // The open document whose session ID is the given string, or none. The
    // program's main routine installs it (documents live above this layer).
    using DocumentLookup = std::function<QObject*(const QString& sessionID)>;

    explicit VRL_AppServices(QObject* parent = nullptr);
    ~VRL_AppServices() override;
    // The services of the running program (the last one made and not yet
    // destroyed), or none: lower layers then take nothing from them.
    static VRL_AppServices* shared();

    // ---- folders and names
    static QString applicationSupportDirectory();
    // The program's private per-process temporary folder (empty when it
    // cannot be made).
    static QString applicationTempDirectory();
    // "Comment", "Key", "Note", "Help", "NewParagraph", "Paragraph", "Insert"
    // for note icon types 0-6; empty for any other.
    static QString noteIconNameForType(int type);

    // ---- set-up at launch
    // Registers the factory value of every setting (once per run).
    static void setupUserDefaults();
    // Makes the shared length formatter in the preferred unit ("PreferredUnits").
    void setupFormatters();
    // Seeds the last-used styles: line width from "DefaultTextBoxBorderWidth",
    // stroke style 1, opacity 1, three polygon sides.
    void setupObjectProperties();

    // ---- shared state
    TQMetricsFormatter* metricsFormatter() const { return m_formatter.get(); }
    std::shared_ptr<TQMetricsFormatter> sharedMetricsFormatter() const { return m_formatter; }
    VRL_LastUsedStyles& lastUsedStyles() { return m_styles; }
    QVariantList pasteBoardCache() const { return m_pasteBoardCache; }
    void setPasteBoardCache(const QVariantList& items) { m_pasteBoardCache = items; }

    // ---- documents
    void setDocumentLookup(DocumentLookup lookup) { m_documentLookup = std::move(lookup); }
    QObject* documentWithSessionID(const QString& sessionID) const;

private:
    std::shared_ptr<TQMetricsFormatter> m_formatter;
    VRL_LastUsedStyles m_styles;
    QVariantList m_pasteBoardCache;
    DocumentLookup m_documentLookup;
};
