// Form fields: buttons (push, radio, check box), text fields and choice
// fields. A widget added to a page becomes a field of the document's form.
#pragma once

#include "platform/pdf/PDFAnnotation.h"

#include <QFont>
#include <QStringList>
#include <vector>

namespace plat {

// Shared by the three widget kinds (not a platform class of its own).
class PDFAnnotationWidget : public PDFAnnotation
{
public:
    using PDFAnnotation::PDFAnnotation;
    // The field's name (/T; the fully qualified name of nested fields).
    QString fieldName() const;
    void setFieldName(const QString& name);
    QFont font() const;
    void setFont(const QFont& font);
    QColor fontColor() const;
    void setFontColor(const QColor& color);
    // /MK /BG; invalid when none.
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    // Field flags (/Ff, inherited).
    int fieldFlags() const;
    void setFieldFlag(int bit, bool on);
    // The value a form reset gives the field (/DV, inherited; the first of a
    // list); empty when the field has none.
    QString defaultValue() const;
    // Gives the field its default value back; whether anything changed.
    virtual bool resetToDefault() { return false; }
    // The user may not change the value (/Ff bit 1).
    bool isReadOnly() const;
    // The other widgets of the same field (a field shown in several places,
    // a radio group), on the pages of this widget's document.
    std::vector<std::shared_ptr<PDFAnnotationWidget>> otherWidgetsOfField() const;

    void annotationWasAdded() override;

protected:
    // Makes a new widget dictionary a field of type ft ("Btn", "Tx", "Ch").
    void initField(const char* fieldType);
    // The dictionary that carries /T, /V, /Ff (the widget or its parent field).
    pdf_obj* fieldDictionary() const;
    virtual QString displayedText() const { return {}; }
    // After the field's value changed: this widget and the other widgets of
    // the field draw it again.
    void fieldValueChanged();
};

// Control types in the platform's numbering.
enum PDFWidgetControlType {
    PDFWidgetUnknownControl = -1,
    PDFWidgetPushButtonControl = 0,
    PDFWidgetRadioButtonControl = 1,
    PDFWidgetCheckBoxControl = 2
};

class PDFAnnotationButtonWidget : public PDFAnnotationWidget
{
public:
    PDFAnnotationButtonWidget() = default;
    explicit PDFAnnotationButtonWidget(const QRectF& bounds, int controlType = PDFWidgetCheckBoxControl);
    int controlType() const;
    void setControlType(int type);
    // 1 on, 0 off.
    int state() const;
    void setState(int state);
    // On when the default value names this button's on state.
    bool resetToDefault() override;
    // Name of the on state ("Yes" unless the file says otherwise).
    QString onStateValue() const;
    void setOnStateValue(const QString& value);
    QString caption() const;
    void setCaption(const QString& caption);
    // Radio buttons: whether clicking the selected one turns it off.
    bool allowsToggleToOff() const;
    void setAllowsToggleToOff(bool allows);
    // Shown pressed (not written to the file).
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool h);

protected:
    // A check box or radio button: its off and on appearances, the on one
    // showing the field's caption style (/MK /CA) in ZapfDingbats, with the
    // font among the form's resources.
    // A push button: its caption (/MK /CA) in a font that covers it.
    bool writeOwnAppearanceStreams(pdf_obj* dict) override;
    bool ownStreamsShowText() const override { return controlType() == PDFWidgetPushButtonControl; }

private:
    bool writeCaptionAppearance(pdf_obj* dict);
    void copyStateFrom(const PDFAnnotation& other) override;
    bool m_highlighted = false;
};

class PDFAnnotationTextWidget : public PDFAnnotationWidget
{
public:
    PDFAnnotationTextWidget() = default;
    // A multi-line text field.
    explicit PDFAnnotationTextWidget(const QRectF& bounds);
    QString stringValue() const;
    void setStringValue(const QString& value);
    bool resetToDefault() override;
    int alignment() const;
    void setAlignment(int alignment);
    // Rotation of the field's content in whole degrees (/MK /R).
    int rotation() const;
    void setRotation(int degrees);
    // 0 = no limit.
    int maximumLength() const;
    void setMaximumLength(int length);
    bool isMultiline() const;
    void setMultiline(bool multiline);
    // Shown masked (/Ff bit 14).
    bool isPassword() const;
    // Split into maximumLength() equal cells (/Ff bit 25, with a maximum length).
    bool isComb() const;

protected:
    // Turned by the field's rotation; a comb field one character to a cell.
    bool writeOwnAppearanceStreams(pdf_obj* dict) override;
    bool ownStreamsShowText() const override { return true; }
    // A password field shows one mask character for each character of its value.
    QString displayedText() const override;
    std::function<void()> appearanceWillRegenerate() override;
};

class PDFAnnotationChoiceWidget : public PDFAnnotationWidget
{
public:
    PDFAnnotationChoiceWidget() = default;
    explicit PDFAnnotationChoiceWidget(const QRectF& bounds, bool listChoice = false);
    QString stringValue() const;
    void setStringValue(const QString& value);
    bool resetToDefault() override;
    // Displayed texts of the options.
    QStringList choices() const;
    void setChoices(const QStringList& choices);
    // List box (true) or pop-up menu (false).
    bool isListChoice() const;
    void setIsListChoice(bool list);
    // A pop-up menu that also takes a typed text (/Ff bit 19).
    bool isEditable() const;
    // A pop-up menu whose field is tall enough for several rows: it shows
    // as a list, its value on the top row and its options beneath.
    bool showsAsList() const;
    // The height of a row of options, and that of the value's row (with the
    // border above it) of a pop-up menu shown as a list, in points.
    double rowHeight() const;
    double valueRowHeight() const;
    // Of a pop-up menu shown as a list: the option drawn at this depth below
    // the field's top (in points), or -1 (the value's row, or no option).
    int optionAtDepth(double depth) const;
    // A list box that selects several options (/Ff bit 22).
    bool allowsMultipleSelection() const;
    // The values stored for the options (the export values; the displayed
    // texts where the file gives none), in the order of choices().
    QStringList exportValues() const;
    // The stored values of the selected options (of a typed text: that text).
    QStringList selectedValues() const;
    // Selects the options with these stored values (several: a list that
    // allows it); an empty list selects nothing.
    void setSelectedValues(const QStringList& values);

protected:
    // The value as its option shows it (a picked option's own text where it
    // stores another value).
    QString displayedText() const override;
    // A list box draws its options, the chosen ones marked, from the first
    // the field shows (/TI); a pop-up menu shown as a list draws its value
    // above its options; a pop-up menu the text its value's option shows.
    bool writeOwnAppearanceStreams(pdf_obj* dict) override;
    bool ownStreamsShowText() const override { return true; }

private:
    // The first option in sight in a field of this height shown as a list.
    int firstShownOption(double height) const;
};

} // namespace plat
