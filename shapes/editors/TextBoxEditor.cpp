#include "shapes/editors/TextBoxEditor.h"

#include "platform/ui/TextEditingServices.h"
#include "shapes/TextBox.h"
#include "shapes/editors/EditedTextCommands.h"
#include "shapes/editors/TextFormatCommands.h"
#include "shapes/editors/TextRuler.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

std::function<void()>& escapeHandler()
{
    static std::function<void()> handler;
    return handler;
}

using Kind = VRL_InPlaceTextEditorProvider::Kind;

// One shared editor per kind, held weakly: an editor still placed in a
// document view goes with the view (a window closed while a box was edited);
// the next use makes a new one.
struct SharedEditor
{
    QPointer<VRL_TextBoxEditor> editor;
    bool inUse = false;
};

SharedEditor& shared(Kind kind)
{
    static SharedEditor textBox, freeText;
    return kind == Kind::TextBox ? textBox : freeText;
}

VRL_TextBoxEditor* sharedOf(Kind kind)
{
    SharedEditor& s = shared(kind);
    if (!s.editor) {
        s.editor = VRL_TextBoxEditor::makeEditor(kind);
        s.inUse = false;
    }
    return s.editor;
}

class Provider : public VRL_InPlaceTextEditorProvider
{
public:
    VRL_InPlaceTextEditor* takeEditor(Kind kind) override
    {
        VRL_TextBoxEditor* editor = sharedOf(kind);
        SharedEditor& s = shared(kind);
        if (!s.inUse) {
            s.inUse = true;
            return editor;
        }
        return VRL_TextBoxEditor::makeEditor(kind);
    }

    void releaseEditor(VRL_InPlaceTextEditor* editor) override
    {
        for (Kind kind : { Kind::TextBox, Kind::FreeTextAnnotation }) {
            SharedEditor& s = shared(kind);
            if (s.editor && static_cast<VRL_InPlaceTextEditor*>(s.editor.data()) == editor) {
                s.inUse = false;
                return;
            }
        }
        if (auto* widget = dynamic_cast<VRL_TextBoxEditor*>(editor))
            widget->deleteLater();
    }
};

// The largest size a widget takes.
constexpr double kLargestWidgetSize = 16777215;

int viewPoints(double v)
{
    return int(std::clamp(v, 0.0, kLargestWidgetSize));
}

} // namespace

VRL_TextBoxEditor::~VRL_TextBoxEditor()
{
    // Taken out of the member first: the box's destructor finds no owner
    // here, not a pointer in the middle of its release.
    delete m_ruler.data();
    std::shared_ptr<VRL_TextBox> owner = std::exchange(m_owner, nullptr);
    TQBorderedTextView::setOwner(nullptr);
    setTextDelegate(nullptr);
    owner.reset();
}

VRL_TextBoxEditor::VRL_TextBoxEditor(QWidget* parent)
    : TQBorderedTextView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The text starts at the view's edge, where the page draws it.
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (m_textChanged)
            m_textChanged();
    });
    m_services = new plat::TextEditingServices(this);
    // The text commands of the menu bar reach the text being edited.
    VRL_EditedTextCommands::attach(*this);
}

void VRL_TextBoxEditor::install()
{
    static Provider provider;
    VRL_InPlaceTextEditorProvider::install(&provider);
    // The commands the edited text answers.
    VRL_EditedTextCommands::installEditingCommands();
    VRL_TextFormatCommands::install();
}

VRL_TextBoxEditor* VRL_TextBoxEditor::sharedEditor()
{
    return sharedOf(Kind::TextBox);
}

VRL_TextBoxEditor* VRL_TextBoxEditor::sharedFreeTextEditor()
{
    return sharedOf(Kind::FreeTextAnnotation);
}

bool VRL_TextBoxEditor::sharedEditorInUse()
{
    return shared(Kind::TextBox).editor && shared(Kind::TextBox).inUse;
}

bool VRL_TextBoxEditor::sharedFreeTextEditorInUse()
{
    return shared(Kind::FreeTextAnnotation).editor && shared(Kind::FreeTextAnnotation).inUse;
}

VRL_TextBoxEditor* VRL_TextBoxEditor::makeEditor(Kind kind)
{
    auto* e = new VRL_TextBoxEditor();
    e->setGeometry(0, 0, 1000000, 1000000);
    e->setFrameStyle(0);
    // The box grows with its text, so the editor never scrolls: a scroll bar
    // would only take the room of the text being typed.
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (kind == Kind::FreeTextAnnotation) {
        // What the free-text editor has beyond a text box's: a yellow
        // background and plain text only.
        e->setBackgroundColor(QColor(Qt::yellow));
        e->setAcceptRichText(false);
    } else {
        e->setAcceptRichText(true);
    }
    return e;
}

void VRL_TextBoxEditor::setText(QTextDocument* text)
{
    setDocument(text ? text : new QTextDocument(this));
    m_services->documentChanged();
}

void VRL_TextBoxEditor::setWrapWidth(std::optional<double> width)
{
    if (!width) {
        setLineWrapMode(QTextEdit::WidgetWidth);
        return;
    }
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(viewPoints(*width));
}

void VRL_TextBoxEditor::setSizeLimits(const QSizeF& minimum, const std::optional<QSizeF>& maximum)
{
    setMinimumSize(viewPoints(minimum.width()), viewPoints(minimum.height()));
    if (maximum)
        setMaximumSize(viewPoints(maximum->width()), viewPoints(maximum->height()));
    else
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void VRL_TextBoxEditor::setTextChangedHandler(std::function<void()> handler)
{
    m_textChanged = std::move(handler);
}

void VRL_TextBoxEditor::place(QWidget* parent, const QRect& frame)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setGeometry(frame);
    show();
    raise();
}

void VRL_TextBoxEditor::pressAt(const QMouseEvent& event)
{
    QWidget* vp = viewport();
    const QPointF local = vp->mapFromGlobal(event.globalPosition());
    QMouseEvent press(QEvent::MouseButtonPress, local, event.globalPosition(), event.button(),
        event.buttons(), event.modifiers());
    QCoreApplication::sendEvent(vp, &press);
}

VRL_TextRuler* VRL_TextBoxEditor::ruler() const
{
    return m_ruler;
}

bool VRL_TextBoxEditor::rulerShown() const
{
    return m_ruler && !m_ruler->isHidden();
}

void VRL_TextBoxEditor::setRulerShown(bool shown)
{
    if (!shown) {
        if (m_ruler)
            m_ruler->hide();
        return;
    }
    if (!m_ruler)
        m_ruler = new VRL_TextRuler(*this);
    m_ruler->follow();
    m_ruler->show();
}

void VRL_TextBoxEditor::putAway()
{
    setRulerShown(false);
    hide();
    setParent(nullptr);
    setDocument(new QTextDocument(this));
    m_services->documentChanged();
}

void VRL_TextBoxEditor::setEscapeHandler(std::function<void()> handler)
{
    escapeHandler() = std::move(handler);
}

void VRL_TextBoxEditor::setOwner(std::shared_ptr<VRL_TextBox> owner)
{
    TQBorderedTextView::setOwner(owner);
    setTextDelegate(owner.get());
    m_owner = std::move(owner);
}

void VRL_TextBoxEditor::setDrawsEditingBackground(bool on)
{
    TQBorderedTextView::setDrawsEditingBackground(on);
    viewport()->setAutoFillBackground(on);
    // The room around the text takes the background too.
    setAutoFillBackground(on);
    update();
}

void VRL_TextBoxEditor::setBackgroundColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void VRL_TextBoxEditor::setTextInset(int inset)
{
    if (viewportMargins() != QMargins(inset, inset, inset, inset))
        setViewportMargins(inset, inset, inset, inset);
}

void VRL_TextBoxEditor::focusOutEvent(QFocusEvent* event)
{
    // The kit's view asks the owning document's canvas to end the editing.
    const std::shared_ptr<VRL_TextBox> owner = m_owner;
    TQBorderedTextView::focusOutEvent(event);
    // Not when another window (the spelling, substitutions, font or colour
    // panel working on the text) comes to the front.
    if (keepsEditingOnFocusOut(*event))
        return;
    if (owner && owner->isEditing())
        owner->endEditingInView(owner->editingView());
}

void VRL_TextBoxEditor::escape()
{
    TQBorderedTextView::escape();
    if (escapeHandler())
        escapeHandler()();
}

void VRL_TextBoxEditor::insertFromMimeData(const QMimeData* source)
{
    // Smart copy and paste: a word pasted between words takes its blanks;
    // one undo step with the paste.
    const auto [before, after] = m_services->pasteBlanks(source);
    QTextCursor c = textCursor();
    c.beginEditBlock();
    if (before) {
        c.insertText(QStringLiteral(" "));
        setTextCursor(c);
    }
    if (!acceptRichText() && source && source->hasText()) {
        // Plain text (a free text's) is typed in: pasted paragraphs keep the
        // paragraph's alignment and the text's format.
        QTextCursor typed = textCursor();
        typed.insertText(source->text());
        setTextCursor(typed);
    } else {
        TQBorderedTextView::insertFromMimeData(source);
    }
    if (after) {
        QTextCursor end = textCursor();
        end.insertText(QStringLiteral(" "));
        setTextCursor(end);
    }
    c.endEditBlock();
}

void VRL_TextBoxEditor::paintEvent(QPaintEvent* event)
{
    TQBorderedTextView::paintEvent(event);
    // The focus ring around the editor.
    if (hasFocus()) {
        QPainter p(viewport());
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
}
