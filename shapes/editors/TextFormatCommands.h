// The Format menu on the text being edited in place: the font panel and the
// font commands (Bold, Italic, Underline, Bigger, Smaller, Kern, Ligature,
// Baseline), the colour panel, Copy and Paste Style, the alignments, the
// writing directions of paragraphs and of the selection, the ruler and Copy
// and Paste Ruler. Each change of a selection is one undoable step of the
// document's history; with nothing selected a change sets the typing
// attributes (what is typed next takes it).
//
// Every change of the typing attributes is first offered to the box being
// edited, which may refuse it (VRL_TextBox::shouldChangeTypingAttributes): a
// free-text annotation takes the font, colour and alignment for the whole
// annotation and refuses justified and natural alignment; a text box keeps the
// last text colour and point size. The free-text annotation's editor takes
// plain text: a font, colour or alignment goes to its whole text, and the
// commands only styled text can carry (underline, kerning, ligatures,
// baseline, justification, writing direction, the ruler) are disabled there.
//
// Ligature > Use All stays disabled: Qt 6.4 cannot turn a font's optional
// ligatures on (it has no control of OpenType features).
#pragma once

#include <functional>

class QColor;
class QFont;
class QTextBlockFormat;
class QTextCharFormat;
class VRL_TextBoxEditor;

namespace VRL_TextFormatCommands {

// Registers the commands with the edited text's commands (once is enough).
void install();

// The colour of the selection, or of the typing attributes, becomes color: one
// undoable step (what the colour panel and the properties ribbon's colours do
// while text is edited).
void colorSelection(VRL_TextBoxEditor& editor, const QColor& color);
// The font at the start of the selection (the typing font without one).
QFont selectionFont(const VRL_TextBoxEditor& editor);
// The colour of the text at the start of the selection (the text's own
// colour where it sets none).
QColor selectionColor(const VRL_TextBoxEditor& editor);
// The character format at the start of the selection.
QTextCharFormat selectionFormat(const VRL_TextBoxEditor& editor);
// Changes the format of each paragraph the selection touches (every one in
// the free-text editor): one undoable step named `undoName` (a key of the
// program's strings table).
void changeParagraphs(
    VRL_TextBoxEditor& editor, const std::function<void(QTextBlockFormat&)>& change, const char* undoName);

} // namespace VRL_TextFormatCommands
