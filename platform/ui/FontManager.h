// The shared font manager: the selected font, the font panel, and the
// conversion of fonts by the user's last change in that panel or in a font
// menu. The action ("changeFont") goes to the manager's target, or along the
// responder chain from the main window; the receiver then asks convertFont()
// for each of its fonts, so that a selection of several objects keeps each
// object's own size when only the family changed.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace plat {

class FontPanel;

class FontManager : public QObject
{
    Q_OBJECT
public:
    // Font traits as bit masks.
    enum Trait : unsigned {
        Italic = 0x1,
        Bold = 0x2,
        Unbold = 0x4,
        Narrow = 0x10,
        Expanded = 0x20,
        Condensed = 0x40,
        SmallCaps = 0x80,
        FixedPitch = 0x400,
        Unitalic = 0x01000000,
    };

    static FontManager* shared();

    QFont selectedFont() const { return m_selected; }
    // The font of the selection (shown in the panel; nothing is sent).
    void setSelectedFont(const QFont& font, bool isMultiple = false);
    bool isMultiple() const { return m_multiple; }

    void setTarget(QObject* target) { m_target = target; }
    QObject* target() const { return m_target; }
    void setAction(const QString& action) { m_action = action; }
    QString action() const { return m_action; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    QObject* delegate() const { return m_delegate; }

    // Takes over target and action for an editor and gives them back when
    // destroyed (or at restore()), whichever way the editor ends.
    class TargetOverride
    {
    public:
        TargetOverride(QObject* target, const QString& action = QStringLiteral("changeFont"));
        ~TargetOverride();
        void restore();
        TargetOverride(const TargetOverride&) = delete;
        TargetOverride& operator=(const TargetOverride&) = delete;

    private:
        QPointer<QObject> m_oldTarget;
        QString m_oldAction;
        bool m_active = true;
    };

    // Conversions by the last change.
    QFont convertFont(const QFont& font) const;
    QFont convertFontToHaveTrait(const QFont& font, unsigned traits) const;
    QFont convertFontToNotHaveTrait(const QFont& font, unsigned traits) const;
    QFont convertFontToSize(const QFont& font, qreal pointSize) const;
    QFont convertFontToFamily(const QFont& font, const QString& family) const;
    unsigned traitsOfFont(const QFont& font) const;
    // Text attributes (the panel's text colour under "foregroundColor").
    QVariantMap convertAttributes(const QVariantMap& attributes) const;

    // Font menu commands: remember the change and send the action.
    void addFontTrait(unsigned traits);
    void removeFontTrait(unsigned traits);
    void modifyFontToSize(qreal pointSize);
    // The panel reports a new font (public for panels built elsewhere).
    void panelFontChanged(const QFont& font);
    void panelTextColorChanged(const QColor& color);

    QStringList availableFontFamilies() const;
    QStringList availableMembersOfFontFamily(const QString& family) const;
    static QList<int> standardSizes();

    // The colour of the selected text, shown by the panel (no change sent).
    void setSelectedTextColor(const QColor& color);
    QColor selectedTextColor() const { return m_selectedTextColor; }

    // The shared panel (made when create is set and it does not exist yet).
    FontPanel* fontPanel(bool create = true);
    void orderFrontFontPanel();

signals:
    void selectedFontChanged(const QFont& font);
    // The shared panel was made (whoever follows its visibility starts now).
    void fontPanelMade(FontPanel* panel);

private:
    FontManager();
    ~FontManager() override;
    void sendAction();
    void sendAttributes();

    enum Change : unsigned {
        NoChange = 0,
        FamilyChange = 0x1,
        FaceChange = 0x2,
        SizeChange = 0x4,
        EffectsChange = 0x8,
        AddTraitChange = 0x10,
        RemoveTraitChange = 0x20,
    };
    unsigned m_change = NoChange;
    unsigned m_traits = 0;
    QFont m_selected;
    QFont m_panelFont; // what the panel last showed; changes are diffs from it
    QColor m_textColor;
    QColor m_selectedTextColor = Qt::black;
    bool m_multiple = false;
    QPointer<QObject> m_target;
    QPointer<QObject> m_delegate;
    QString m_action = QStringLiteral("changeFont");
    QPointer<FontPanel> m_panel;
};

} // namespace plat
