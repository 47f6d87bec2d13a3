// The template editor's form as data: each text field by name with the
// template setting it shows and changes, each check box with its flag, and
// the registration-mark position boxes by bit. The form fills its controls
// from these and applies an edited field through them.
#pragma once

#include "imposition/ImpositionResult.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class VRL_ImpositionTemplate;

namespace TemplateForm {

enum class Kind {
    Text, // the template's name
    Count, // a whole number (grid, groupings, sheets per signature)
    Length, // points, shown in the user's unit
    Percent, // a scale factor, shown and typed as a percentage
};

struct Field
{
    QString name;
    Kind kind;
    const char* title; // the label beside the field (English, localised when shown)
    // The values the field takes (points for lengths, per cent for percentages).
    double minimum = 0;
    double maximum = 0;
    std::function<QVariant(const VRL_ImpositionTemplate&)> value;
    // Refuses a value the setting cannot hold with a message (nothing changes then).
    std::function<ImpositionStatus(VRL_ImpositionTemplate&, const QVariant&)> apply;
};

struct CheckBox
{
    QString name;
    const char* title;
    std::function<bool(const VRL_ImpositionTemplate&)> value;
    std::function<void(VRL_ImpositionTemplate&, bool)> apply;
};

// A pop-up whose selected index is the setting's value.
struct Choice
{
    QString name;
    const char* title;
    QStringList items; // English titles, localised when shown
    std::function<int(const VRL_ImpositionTemplate&)> value;
    std::function<void(VRL_ImpositionTemplate&, int)> apply;
};

// The largest length a field takes, in points (about 35 metres).
inline constexpr double kMaxLength = 100000;

const std::vector<Field>& textFields();
const std::vector<Choice>& choices();
const Field* textField(const QString& name);
const std::vector<CheckBox>& checkBoxes();
// The twelve position boxes; entry i shows bit i of drawnRegistrationMarks.
const QStringList& registrationPositionCheckBoxes();

// Applies a field's value to the template; an unknown field changes nothing.
// A value outside the field's limits, or margins and gutters that leave no
// room on the sheet, are refused with the reason (nothing changes then).
ImpositionStatus apply(VRL_ImpositionTemplate& t, const QString& field, const QVariant& value);
// Why the template's sheet margins and gutters leave no room on its sheet
// (or make its slots overlap), or nothing.
QString marginsProblem(const VRL_ImpositionTemplate& t);
// Why a change from before to after is refused: it leaves less room on the
// sheet than there was, and none at all; nothing otherwise (a template that
// already had too wide margins may be mended step by step).
QString roomRefusal(const VRL_ImpositionTemplate& before, const VRL_ImpositionTemplate& after);

} // namespace TemplateForm
