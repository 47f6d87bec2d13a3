// PDFVarnelDocument: the document object of one open file. It is the delegate
// of the PDF documents it shows (VRL_DocumentDelegate), chooses the program's
// annotation classes, owns the undo manager its pages register on, and keeps
// the per-document settings that the page drawing reads: grid, printer's
// marks and bars, page labels, watermarks and the rendering switches.
//
// A new document copies its settings from the user defaults (whose factory
// values the first document registers) and gets a new UUID string as its
// session identifier. The settings are kept as whole values (grid, printer's
// marks, page labels, rendering switches, watermarks) under one lock; a
// drawing reads one copy of them (drawingSettings()), so no drawing thread
// reads a value while the main thread changes it.
#pragma once

#include "document/DocumentWorkingSettings.h"
#include "model/DocumentDelegate.h"
#include "platform/ui/Document.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace plat {
class KeyedUnarchiver;
class UserDefaults;
} // namespace plat

class DocumentProgress;
class VRL_PDFDocument;
class VRL_Watermark;

class PDFVarnelDocument : public plat::Document,
                          public VRL_DocumentDelegate,
                          public VRL_UndoHost,
                          public VRL_CanvasHost,
                          public VRL_DrawingSettingsSource
{
    Q_OBJECT
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY gridChanged)
    Q_PROPERTY(bool gridOnTop READ gridOnTop WRITE setGridOnTop NOTIFY gridChanged)
    Q_PROPERTY(bool snapToGrid READ snapToGrid WRITE setSnapToGrid NOTIFY gridChanged)
    Q_PROPERTY(QSizeF gridSize READ gridSize WRITE setGridSize NOTIFY gridChanged)
    Q_PROPERTY(QPointF gridOffset READ gridOffset WRITE setGridOffset NOTIFY gridChanged)
    Q_PROPERTY(
        double gridSizeHorizontal READ gridSizeHorizontal WRITE setGridSizeHorizontal NOTIFY gridChanged)
    Q_PROPERTY(double gridSizeVertical READ gridSizeVertical WRITE setGridSizeVertical NOTIFY gridChanged)
    Q_PROPERTY(double gridOffsetHorizontal READ gridOffsetHorizontal WRITE setGridOffsetHorizontal NOTIFY
            gridChanged)
    Q_PROPERTY(
        double gridOffsetVertical READ gridOffsetVertical WRITE setGridOffsetVertical NOTIFY gridChanged)
    Q_PROPERTY(qulonglong gridStepsHorizontal READ gridStepsHorizontal WRITE setGridStepsHorizontal NOTIFY
            gridChanged)
    Q_PROPERTY(
        qulonglong gridStepsVertical READ gridStepsVertical WRITE setGridStepsVertical NOTIFY gridChanged)
    Q_PROPERTY(QColor gridStepColor READ gridStepColor WRITE setGridStepColor NOTIFY gridChanged)
    Q_PROPERTY(QColor gridSizeColor READ gridSizeColor WRITE setGridSizeColor NOTIFY gridChanged)
    Q_PROPERTY(
        int pageLabelMode READ pageLabelModeValue WRITE setPageLabelMode NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(QString pageLabelFontName READ pageLabelFontName WRITE setPageLabelFontName NOTIFY
            pageLabelSettingsChanged)
    Q_PROPERTY(double pageLabelFontSize READ pageLabelFontSize WRITE setPageLabelFontSize NOTIFY
            pageLabelSettingsChanged)
    Q_PROPERTY(qulonglong pageLabelOddPagesJustification READ pageLabelOddPagesJustification WRITE
            setPageLabelOddPagesJustification NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(qulonglong pageLabelEvenPagesJustification READ pageLabelEvenPagesJustification WRITE
            setPageLabelEvenPagesJustification NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(double pageLabelHorizontalMargin READ pageLabelHorizontalMargin WRITE
            setPageLabelHorizontalMargin NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(double pageLabelVerticalMargin READ pageLabelVerticalMargin WRITE setPageLabelVerticalMargin
            NOTIFY pageLabelSettingsChanged)
    Q_PROPERTY(double pageLabelOpacity READ pageLabelOpacity WRITE setPageLabelOpacity NOTIFY
            pageLabelSettingsChanged)
    Q_PROPERTY(bool drawsBleedMarks READ drawsBleedMarks WRITE setDrawsBleedMarks NOTIFY marksChanged)
    Q_PROPERTY(bool drawsTrimMarks READ drawsTrimMarks WRITE setDrawsTrimMarks NOTIFY marksChanged)
    Q_PROPERTY(bool drawsRegistrationMarks READ drawsRegistrationMarks WRITE setDrawsRegistrationMarks NOTIFY
            marksChanged)
    Q_PROPERTY(bool drawsColorsBar READ drawsColorsBar WRITE setDrawsColorsBar NOTIFY marksChanged)
    Q_PROPERTY(bool drawsGraysBar READ drawsGraysBar WRITE setDrawsGraysBar NOTIFY marksChanged)
    Q_PROPERTY(
        bool drawPagesMirrored READ drawPagesMirrored WRITE setDrawPagesMirrored NOTIFY renderingChanged)
    Q_PROPERTY(QString sessionID READ sessionID CONSTANT)

public:
    explicit PDFVarnelDocument(QObject* parent = nullptr);
    // Settings read from the given defaults (tests); the factory values are
    // registered in the standard defaults all the same.
    PDFVarnelDocument(plat::UserDefaults& defaults, QObject* parent = nullptr);
    ~PDFVarnelDocument() override;

    // Registers the factory defaults, once per run, and installs the
    // program's PDF types; every constructor calls it first.
    static void initialize();

    // ---- the PDF document
    std::shared_ptr<VRL_PDFDocument> sourcePDFDocument() const;
    // Makes the document the PDF's delegate (and drops the old PDF's).
    void setSourcePDFDocument(std::shared_ptr<VRL_PDFDocument> document);
    // Applies the page records of a package's state archive to the PDF's pages.
    void restorePageDataWithUnarchiver(plat::KeyedUnarchiver& unarchiver, VRL_PDFDocument& document);

    // ---- reading, writing and the window (PDFVarnelDocumentFiles.cpp)
    // "com.adobe.pdf": opens the file as the program's PDF document and
    // becomes its delegate. A file that cannot be read, or another type,
    // fails with an error (domain "PDF Varnel", code -1).
    bool readFromUrl(const QUrl& url, const QString& type, plat::Error* error) override;
    // "com.adobe.pdf": writes the PDF (program drawing put into the pages)
    // atomically; rendering for an external target while it runs. Pages of
    // the file that could not be read when it opened are not dropped from it
    // unasked: writing over that file fails until the user agreed
    // (setMayDropUnreadablePages); another file can always be written.
    bool writeToUrl(const QUrl& url, const QString& type, plat::Error* error) override;
    // What the window tells the user once the document is open (pages of the
    // file that could not be read); empty when there is nothing to tell.
    QString openWarning() const;
    // The user's consent to write over the file without its unreadable pages.
    bool mayDropUnreadablePages() const { return m_mayDropUnreadablePages; }
    void setMayDropUnreadablePages(bool on) { m_mayDropUnreadablePages = on; }
    // One window showing the PDF in the page view (an empty PDF when untitled).
    void makeWindowControllers() override;

    // ---- VRL_DocumentDelegate / PDFDocumentDelegate and its roles
    QString classForAnnotationClass(const QString& platformClass) override;
    VRL_UndoHost* undoHost() const override { return const_cast<PDFVarnelDocument*>(this); }
    VRL_CanvasHost* canvasHost() const override { return const_cast<PDFVarnelDocument*>(this); }
    const VRL_DrawingSettingsSource* drawingSettingsSource() const override { return this; }
    plat::UndoManager* undoManager() const override { return plat::Document::undoManager(); }
    QString sessionID() const { return m_sessionID; }
    // One copy of everything a drawing of the pages reads (any thread).
    VRL_DocumentDrawingSettings drawingSettings() const override;

    // ---- the settings, each group as one value. Setting a group notifies
    // its signal once when something changed; redrawing and undo are the
    // callers' business (the undoable setters below).
    VRL_GridSettings gridSettings() const;
    void setGridSettings(const VRL_GridSettings& settings);
    // finishingMarksLineWidth is read from the user defaults at every call.
    VRL_PrinterMarkSettings printerMarkSettings() const;
    void setPrinterMarkSettings(const VRL_PrinterMarkSettings& settings);
    VRL_PageLabelSettings pageLabelSettings() const;
    void setPageLabelSettings(const VRL_PageLabelSettings& settings);
    VRL_RenderingSwitches renderingSwitches() const;
    void setRenderingSwitches(const VRL_RenderingSwitches& switches);

    // ---- rendering switches
    bool renderTargetIsExternal() const { return renderingSwitches().renderTargetIsExternal; }
    void setRenderTargetIsExternal(bool on);
    bool renderAnnotationsOnly() const { return renderingSwitches().renderAnnotationsOnly; }
    void setRenderAnnotationsOnly(bool on);
    bool drawPagesMirrored() const { return renderingSwitches().drawPagesMirrored; }
    void setDrawPagesMirrored(bool on);

    // The document's watermarks in drawing order, replaced as a whole; a
    // drawing gets copies taken when the list is set.
    QList<std::shared_ptr<VRL_Watermark>> watermarks() const;
    void setWatermarks(const QList<std::shared_ptr<VRL_Watermark>>& watermarks);

    // ---- page labels (single values of pageLabelSettings(), for bindings)
    qint64 pageLabelMode() const { return pageLabelSettings().mode; }
    int pageLabelModeValue() const { return pageLabelSettings().mode; }
    void setPageLabelMode(int mode);
    quint64 pageLabelOddPagesJustification() const { return pageLabelSettings().oddPagesJustification; }
    void setPageLabelOddPagesJustification(qulonglong j);
    quint64 pageLabelEvenPagesJustification() const { return pageLabelSettings().evenPagesJustification; }
    void setPageLabelEvenPagesJustification(qulonglong j);
    double pageLabelHorizontalMargin() const { return pageLabelSettings().horizontalMargin; }
    void setPageLabelHorizontalMargin(double v);
    double pageLabelVerticalMargin() const { return pageLabelSettings().verticalMargin; }
    void setPageLabelVerticalMargin(double v);
    double pageLabelFontSize() const { return pageLabelSettings().fontSize; }
    void setPageLabelFontSize(double v);
    double pageLabelOpacity() const { return pageLabelSettings().opacity; }
    void setPageLabelOpacity(double v);
    QString pageLabelFontName() const { return pageLabelSettings().fontName; }
    void setPageLabelFontName(const QString& name);

    // Each registers itself with the current value, stores the new one and
    // redraws the canvas; the caller names the action.
    void undoableSetPageLabelMode(int mode);
    void undoableSetPageLabelFontName(const QString& name);
    void undoableSetPageLabelFontSize(double size);
    void undoableSetPageLabelEvenPagesJustification(quint64 j);
    void undoableSetPageLabelOddPagesJustification(quint64 j);
    void undoableSetPageLabelHorizontalMargin(double v);
    void undoableSetPageLabelVerticalMargin(double v);
    void undoableSetPageLabelOpacity(double v);

    // ---- printer's marks and bars (single values of printerMarkSettings())
    bool drawsBleedMarks() const { return printerMarkSettings().drawsBleedMarks; }
    void setDrawsBleedMarks(bool on);
    bool drawsTrimMarks() const { return printerMarkSettings().drawsTrimMarks; }
    void setDrawsTrimMarks(bool on);
    bool drawsRegistrationMarks() const { return printerMarkSettings().drawsRegistrationMarks; }
    void setDrawsRegistrationMarks(bool on);
    bool drawsColorsBar() const { return printerMarkSettings().drawsColorsBar; }
    void setDrawsColorsBar(bool on);
    bool drawsGraysBar() const { return printerMarkSettings().drawsGraysBar; }
    void setDrawsGraysBar(bool on);
    void undoableSetDrawsBleedMarks(bool on);
    void undoableSetDrawsTrimMarks(bool on);
    void undoableSetDrawsRegistrationMarks(bool on);
    void undoableSetDrawsColorsBar(bool on);
    void undoableSetDrawsGraysBar(bool on);

    bool fillsRegistrationMarksInnerCircle() const
    {
        return printerMarkSettings().fillsRegistrationMarksInnerCircle;
    }
    quint64 drawnRegistrationMarks() const { return printerMarkSettings().drawnRegistrationMarks; }
    QList<QColor> colorBarColors() const { return printerMarkSettings().colorBarColors; }
    QList<QColor> grayBarColors() const { return printerMarkSettings().grayBarColors; }

    // The geometry of marks and bars, by the name of its setting (for the
    // mark settings sheet and scripting): "bleedMarkHorizontalGap", ...
    // False for an unknown name.
    bool setMarkGeometry(const QString& name, double value);

    // "FinishingMarksLineWidth" from the user defaults, at every call.
    double finishingMarksLineWidth() const;

    // ---- grid
    bool showGrid() const;
    void setShowGrid(bool on);
    bool gridOnTop() const;
    void setGridOnTop(bool on);
    bool snapToGrid() const;
    void setSnapToGrid(bool on);
    QSizeF gridSize() const;
    void setGridSize(const QSizeF& size);
    QPointF gridOffset() const;
    void setGridOffset(const QPointF& offset);
    double gridSizeHorizontal() const { return gridSize().width(); }
    void setGridSizeHorizontal(double v);
    double gridSizeVertical() const { return gridSize().height(); }
    void setGridSizeVertical(double v);
    double gridOffsetHorizontal() const { return gridOffset().x(); }
    void setGridOffsetHorizontal(double v);
    double gridOffsetVertical() const { return gridOffset().y(); }
    void setGridOffsetVertical(double v);
    qulonglong gridStepsHorizontal() const;
    void setGridStepsHorizontal(qulonglong n);
    qulonglong gridStepsVertical() const;
    void setGridStepsVertical(qulonglong n);
    QColor gridStepColor() const;
    void setGridStepColor(const QColor& c);
    QColor gridSizeColor() const;
    void setGridSizeColor(const QColor& c);

    // ---- canvas hooks (the canvas sets them when the window loads)
    struct CanvasHooks
    {
        std::function<plat::PDFDisplayBox()> displayBox;
        std::function<double()> scaleFactor;
        std::function<void()> layoutDocumentView;
        std::function<void()> setNeedsDisplay;
        std::function<VRL_PageObject*()> textBoxBeingEdited;
        std::function<void(VRL_PageObject&)> endEditingTextBox;
        std::function<bool()> showsImposedDocument;
    };
    void setCanvasHooks(CanvasHooks hooks);
    bool hasPreviewCanvas() const override;
    plat::PDFDisplayBox canvasDisplayBox() const override;
    // Pages drawn with the page frame of the imposition template while the
    // canvas shows the imposed document (set with the template).
    void setImposedPageFrame(const VRL_PageFrameSettings& frame);
    double canvasScaleFactor() const override;
    void layoutDocumentView() override;
    void setCanvasNeedsDisplay() override;
    // Lays the canvas out later on the main queue; returns at once.
    void refreshLayouts() override;
    VRL_PageObject* textBoxBeingEdited() const override;
    void endEditingTextBox(VRL_PageObject& box) override;
    bool canvasShowsImposedDocument() const override;

    // ---- working values of the open document (tools, print and export
    // choices, the booklet record); main thread
    VRL_DocumentWorkingSettings& workingSettings() { return m_working; }
    const VRL_DocumentWorkingSettings& workingSettings() const { return m_working; }

    // ---- busy and progress (every long operation reports through it)
    DocumentProgress* progress() const { return m_progress; }
    bool longWindedOperationInProgress() const;
    bool userCancelRequested() const;
    // A window may not close while the document saves or is busy.
    bool isBusy() const override { return longWindedOperationInProgress(); }

    // The stored settings (defined with the document's code).
    struct Settings;

signals:
    void gridChanged();
    void pageLabelSettingsChanged();
    void marksChanged();
    void renderingChanged();
    void watermarksChanged();

private:
    void loadSettings(plat::UserDefaults& defaults);
    template <class T, class Setter> void registerSetting(T old, Setter setter);
    // Changes one group of settings under the lock; emits the signal when
    // the group changed.
    template <class Group, class Change>
    void changeGroup(Group Settings::*group, Change change, void (PDFVarnelDocument::*signal)());

    mutable std::mutex m_mutex;
    std::unique_ptr<Settings> m_s;
    QString m_sessionID;
    bool m_mayDropUnreadablePages = false;
    std::shared_ptr<VRL_PDFDocument> m_pdf;
    CanvasHooks m_canvas;
    DocumentProgress* m_progress = nullptr;
    VRL_DocumentWorkingSettings m_working;
};
