// Style commands on the canvas's selected objects, annotations and drawing
// objects alike: line width, dash pattern, stroke colour, fill colour, line
// ends and font. Each object changes through its own undoable setter (the
// command tests which setter an object has), so one command is one undo
// step with its name. Before a command changes annotations that show a
// stored appearance, the appearance is removed so that the new style shows;
// the removal is part of the undo step, and undo puts the appearance back.
//
// Form marks: a small black check mark or cross placed as a drawing object
// where the canvas's context menu was opened, for ticking boxes on forms
// without fields.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class PDFVarnelDocument;
class VRL_PDFView;
class VRL_TextBoxEditor;

namespace plat {
class SegmentedControl;
}

namespace VRL_StyleCommands {

// ---- the values of the menu items' tags
// Tag 0-7: red, orange, yellow, green, blue, purple, grey, black; any other
// tag: no colour.
std::optional<QColor> strokeColorForTag(int tag);

// The editor of the text the document's canvas edits in place (a text box
// or a free-text annotation), none when no text is edited.
VRL_TextBoxEditor* textBeingEdited(const PDFVarnelDocument& document);

// ---- the commands (their undo names in the comments)
// "Set Line Width": n points; 0 or less removes the line.
void changeLineWidth(PDFVarnelDocument& document, int width);
// "Set Dash Pattern": [n, n], or solid when every selected object has it.
void changeDashPattern(PDFVarnelDocument& document, int length);
// "Set Text Color", "Set Stroke Color", "Set Color" or "Set Font Color", by
// the last object changed. None removes the colour. While text is edited,
// the colour goes to the text's selection (or to what is typed next).
void changeStrokeColor(PDFVarnelDocument& document, const std::optional<QColor>& color);
// "Set Fill Color": the interior, background or fill, switched on.
void changeFillColor(PDFVarnelDocument& document, const QColor& color);
// "Clear Fill Color".
void clearFillColor(PDFVarnelDocument& document);
// "Change line end style": tag 0 an arrow at the end, 1 arrows at both ends,
// toggled off when every selected line already shows it; other tags nothing.
void changeLineEndStyle(PDFVarnelDocument& document, int tag);
// "Change font to \"NAME\"": the converted font of every selected object
// that has one; the font becomes the default of new text boxes.
void changeFont(PDFVarnelDocument& document, const std::function<QFont(const QFont&)>& convert);

// The font of the first selected text box or free-text annotation.
std::optional<QFont> selectionFont(const PDFVarnelDocument& document);
// The font and colour panels' commands on the document, for its selection
// when no text is edited: "orderFrontFontPanel", "changeFont",
// "changeAttributes" (the font panel's text colour) and
// "orderFrontColorPanel".
void registerPanelCommands(PDFVarnelDocument& document);

// ---- appearance streams
// Whether a selected annotation shows a stored appearance.
bool selectionHasAppearanceStreams(const PDFVarnelDocument& document);
// Removes the stored appearances of the selected annotations, undoably; free
// text gets a white background and text fields a white background, their
// text black when it would not show. Always true.
bool removeAppearanceStreamsOfSelection(PDFVarnelDocument& document);
// Runs command now, or after the user agreed in the warning sheet when a
// selected annotation shows a stored appearance and the setting
// "VRL_AskUserAboutAppearanceStreamRemoval" is on. Returns true when the
// sheet took the command over.
bool runAfterAppearanceWarning(PDFVarnelDocument& document, std::function<void()> command);

// ---- the ribbon's colour and line-style menus (segments 0 and 1 of the
// annotation-properties control), connected for the document with context
// as the receiver. The colour items after the palette open the colour panel
// for the stroke or the fill ("settingFillColor"); the panel's colours then
// go to the selection.
void connectRibbonMenus(PDFVarnelDocument& document, plat::SegmentedControl* properties, QObject* context);

// ---- form marks
// The outline of a check mark (kind 0) or a cross (kind 1) at a page point;
// empty for other kinds.
QPainterPath formMarkPath(int kind, const QPointF& point);
// Places the mark at the view point on the canvas ("Add Sketch"); false over
// no page or for another kind.
bool addFormMark(PDFVarnelDocument& document, VRL_PDFView& canvas, int kind, const QPointF& viewPoint);

} // namespace VRL_StyleCommands
