/*
 * Keeps one font state for the application and turns changes from the panel or a font menu into
 * messages to the text being edited. A change is first recorded as flags plus the panel's font or
 * a trait mask, then the action is sent, and the receiver calls convertFont() to apply just the
 * flagged parts to its own fonts. The record must therefore be complete before sending. Selection
 * updates travel the other way, into the panel, and move the baseline from which the next change
 * is measured. Colours follow a similar path through a separate command.
 */
#include "platform/ui/FontManager.h"

#include "platform/ui/FontPanel.h"
#include "platform/ui/MainWindowTracker.h"
#include "platform/ui/ResponderChain.h"

#include <QCoreApplication>
#include <QFontDatabase>

namespace plat {

namespace {
FontManager* g_manager = nullptr;

// Whether b shows the same face as a. A style name only counts within one
// family (a new family names its regular style its own way).
bool sameFace(const QFont& a, const QFont& b, bool familyChanged)
{
    if (a.weight() != b.weight() || a.italic() != b.italic() || a.stretch() != b.stretch()
        || a.capitalization() != b.capitalization())
        return false;
    // The attributes compared above already agree here. If either font lacks a style name, they
    // alone decide, so a missing name does not count as a change of face.
    if (!familyChanged && !a.styleName().isEmpty() && !b.styleName().isEmpty())
        return a.styleName() == b.styleName();
    return true;
}
} // namespace

FontManager* FontManager::shared()
{
    // Made on first use with the application object as its parent, so the first call must come
    // after that object exists.
    if (!g_manager)
        g_manager = new FontManager;
    return g_manager;
}

FontManager::FontManager()
    : QObject(qApp)
{
    MainWindowTracker::install();
    // The panel is a window of its own: it goes first when the application
    // ends, while widgets can still be deleted. The manager, a child of the
    // application, goes only after the widgets and would lose it.
    qAddPostRoutine([] {
        if (g_manager)
            delete g_manager->m_panel.data();
    });
}

FontManager::~FontManager()
{
    if (g_manager == this)
        g_manager = nullptr;
}

void FontManager::setSelectedFont(const QFont& font, bool isMultiple)
{
    m_selected = font;
    m_multiple = isMultiple;
    m_panelFont = font;
    if (m_panel) {
        m_panel->setPanelFont(font, isMultiple);
        // Later changes are measured from what the panel shows (it may have
        // resolved the family to an installed one).
        m_panelFont = m_panel->panelFont();
    }
    emit selectedFontChanged(font);
}

void FontManager::setSelectedTextColor(const QColor& color)
{
    m_selectedTextColor = color;
    if (m_panel)
        m_panel->setPanelTextColor(color);
}

// Overrides nest and must end in reverse order. If A is set and then B, ending B brings back A's
// target. Ending A first would let B's later restore() bring A's target back after A had gone. The
// old target is held weakly, so one deleted meanwhile comes back as null and actions then use the
// responder chain.
FontManager::TargetOverride::TargetOverride(QObject* target, const QString& action)
{
    FontManager* m = FontManager::shared();
    m_oldTarget = m->m_target;
    m_oldAction = m->m_action;
    m->m_target = target;
    m->m_action = action;
}

FontManager::TargetOverride::~TargetOverride()
{
    restore();
}

void FontManager::TargetOverride::restore()
{
    if (!m_active)
        return;
    m_active = false;
    FontManager* m = FontManager::shared();
    m->m_target = m_oldTarget;
    m->m_action = m_oldAction;
}

QFont FontManager::convertFontToFamily(const QFont& font, const QString& family) const
{
    QFont f = font;
    f.setFamilies({ family });
    f.setFamily(family);
    return f;
}

QFont FontManager::convertFontToSize(const QFont& font, qreal pointSize) const
{
    QFont f = font;
    // A font sized in pixels reports a point size of -1. Such a size is ignored and the font keeps
    // its own.
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    return f;
}

// Traits are applied in sequence, so of two opposites the later one wins: Bold with Unbold gives
// normal weight, and Condensed with Expanded gives expanded. Traits not in the mask stay as they
// are, apart from the style name.
QFont FontManager::convertFontToHaveTrait(const QFont& font, unsigned traits) const
{
    QFont f = font;
    // A named style ("Bold Italic") would override weight and slant.
    if (traits & (Bold | Unbold | Italic | Unitalic | Condensed | Expanded | Narrow))
        f.setStyleName(QString());
    if (traits & Bold)
        f.setWeight(QFont::Bold);
    if (traits & Unbold)
        f.setWeight(QFont::Normal);
    if (traits & Italic)
        f.setItalic(true);
    if (traits & Unitalic)
        f.setItalic(false);
    if (traits & SmallCaps)
        f.setCapitalization(QFont::SmallCaps);
    if (traits & (Condensed | Narrow))
        f.setStretch(QFont::Condensed);
    if (traits & Expanded)
        f.setStretch(QFont::Expanded);
    if (traits & FixedPitch)
        f.setFixedPitch(true);
    return f;
}

// Removal goes to the neutral value, not to an earlier one: a black weight loses Bold and becomes
// normal. Unbold and Unitalic have no effect here.
QFont FontManager::convertFontToNotHaveTrait(const QFont& font, unsigned traits) const
{
    QFont f = font;
    if (traits & (Bold | Italic | Condensed | Expanded | Narrow))
        f.setStyleName(QString());
    if (traits & Bold)
        f.setWeight(QFont::Normal);
    if (traits & Italic)
        f.setItalic(false);
    if (traits & SmallCaps)
        f.setCapitalization(QFont::MixedCase);
    if (traits & (Condensed | Narrow | Expanded))
        f.setStretch(QFont::Unstretched);
    if (traits & FixedPitch)
        f.setFixedPitch(false);
    return f;
}

// Weight and slant each yield one of two opposite bits. Demi-bold (600) counts as Bold, medium
// (500) as Unbold. A stretch of 0 means no preference and sets neither width bit; 75 sets
// Condensed, and Narrow is not reported separately. Fixed pitch is asked of the font actually
// matched, not of the request.
unsigned FontManager::traitsOfFont(const QFont& font) const
{
    unsigned t = 0;
    t |= font.weight() >= QFont::DemiBold ? Bold : Unbold;
    t |= font.italic() ? Italic : Unitalic;
    if (font.capitalization() == QFont::SmallCaps)
        t |= SmallCaps;
    if (font.stretch() > 0 && font.stretch() < QFont::Unstretched)
        t |= Condensed;
    if (font.stretch() > QFont::Unstretched)
        t |= Expanded;
    if (QFontInfo(font).fixedPitch())
        t |= FixedPitch;
    return t;
}

// Applies the recorded change to a copy. If the panel went from 12 to 14 points, SizeChange alone
// is set, and a bold 18-point font of another family comes back bold, in its own family, at 14
// points. Panel changes can combine several flags, while a menu command sets a single one.
QFont FontManager::convertFont(const QFont& font) const
{
    QFont f = font;
    const QFont& p = m_panelFont;
    if (m_change & FamilyChange)
        f = convertFontToFamily(f, p.family());
    if (m_change & FaceChange) {
        if (!(m_change & FamilyChange))
            f = convertFontToFamily(f, p.family()); // a face belongs to its family
        f.setWeight(p.weight());
        f.setItalic(p.italic());
        f.setStretch(p.stretch());
        f.setCapitalization(p.capitalization());
        f.setStyleName(p.styleName());
    }
    if (m_change & SizeChange)
        f = convertFontToSize(f, p.pointSizeF());
    if (m_change & EffectsChange) {
        f.setUnderline(p.underline());
        f.setStrikeOut(p.strikeOut());
    }
    if (m_change & AddTraitChange)
        f = convertFontToHaveTrait(f, m_traits);
    if (m_change & RemoveTraitChange)
        f = convertFontToNotHaveTrait(f, m_traits);
    return f;
}

QVariantMap FontManager::convertAttributes(const QVariantMap& attributes) const
{
    QVariantMap out = attributes;
    // Invalid until the user picks a colour in the panel, so until then the attributes pass
    // through unchanged. The selection's own colour is kept apart and is not applied here.
    if (m_textColor.isValid())
        out.insert(QStringLiteral("foregroundColor"), m_textColor);
    return out;
}

void FontManager::addFontTrait(unsigned traits)
{
    m_change = AddTraitChange;
    m_traits = traits;
    sendAction();
}

void FontManager::removeFontTrait(unsigned traits)
{
    m_change = RemoveTraitChange;
    m_traits = traits;
    sendAction();
}

void FontManager::modifyFontToSize(qreal pointSize)
{
    if (pointSize <= 0)
        return;
    // convertFont() takes the new size from the panel font, so it must be stored before the action
    // goes out.
    m_panelFont.setPointSizeF(pointSize);
    m_change = SizeChange;
    sendAction();
}

// Works out what the user changed by comparing with the baseline. From bold 12 points to bold 14
// in one family, the result is SizeChange; adding underline in the same report also sets
// EffectsChange.
void FontManager::panelFontChanged(const QFont& font)
{
    const QFont old = m_panelFont;
    unsigned change = NoChange;
    if (font.family() != old.family())
        change |= FamilyChange;
    if (!sameFace(font, old, change & FamilyChange))
        change |= FaceChange;
    if (!qFuzzyCompare(font.pointSizeF(), old.pointSizeF()))
        change |= SizeChange;
    if (font.underline() != old.underline() || font.strikeOut() != old.strikeOut())
        change |= EffectsChange;
    // The baseline moves before sending, because the receiver reads it through convertFont(). It
    // also moves when nothing relevant differed, in which case the earlier change record stays in
    // place.
    m_panelFont = font;
    if (change == NoChange)
        return;
    m_change = change;
    m_traits = 0;
    sendAction();
}

void FontManager::panelTextColorChanged(const QColor& color)
{
    m_textColor = color;
    sendAttributes();
}

void FontManager::sendAction()
{
    // The target is a weak pointer: once its object is deleted it reads as null, and the action
    // falls back to the responder chain.
    if (m_target)
        ResponderChain::perform(m_target, m_action, this);
    else
        ResponderChain::send(m_action, this, MainWindowTracker::responderStart());
}

void FontManager::sendAttributes()
{
    const QString command = QStringLiteral("changeAttributes");
    // A target may handle font changes without knowing this command, so it is asked first. If it
    // does not respond, the chain gets the command.
    if (m_target && ResponderChain::respondsTo(m_target, command))
        ResponderChain::perform(m_target, command, this);
    else
        ResponderChain::send(command, this, MainWindowTracker::responderStart());
}

QStringList FontManager::availableFontFamilies() const
{
    return QFontDatabase::families();
}

QStringList FontManager::availableMembersOfFontFamily(const QString& family) const
{
    return QFontDatabase::styles(family);
}

QList<int> FontManager::standardSizes()
{
    return QFontDatabase::standardSizes();
}

FontPanel* FontManager::fontPanel(bool create)
{
    // The weak pointer also covers a deleted panel, so a new one can be made later. It catches up
    // on the selection stored while there was no panel, and the baseline is read back from it
    // before listeners hear of it. Without create, the result may be null.
    if (!m_panel && create) {
        m_panel = new FontPanel;
        m_panel->setPanelFont(m_selected, m_multiple);
        m_panel->setPanelTextColor(m_selectedTextColor);
        m_panelFont = m_panel->panelFont();
        emit fontPanelMade(m_panel);
    }
    return m_panel;
}

void FontManager::orderFrontFontPanel()
{
    fontPanel(true)->orderFront();
}

} // namespace plat
