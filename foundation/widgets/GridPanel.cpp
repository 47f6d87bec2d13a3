/*
 * Runs the grid settings sheet for one document at a time. loadFromDocument() fills the controls
 * from the document, and a committed length, a changed step count or a toggled switch is written
 * straight back and followed by a redraw, so closing the sheet has nothing left to apply.
 * m_loading keeps the filling from being taken for user edits. Lengths pass through the
 * application's formatter, and a change of default units refreshes the four length fields.
 */
#include "foundation/widgets/GridPanel.h"

#include "foundation/Localized.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/MetricsTextField.h"
#include "foundation/widgets/Sheets.h"

#include "platform/notify/NotificationCenter.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The application's length formatter as it is at each call (its unit may be
// switched in place), refusing lengths of 0 or less where a grid needs a size.
class SharedLengthFormatter : public plat::Formatter
{
public:
    explicit SharedLengthFormatter(bool positive)
        : m_positive(positive)
    {
    }

    QString stringForValue(const QVariant& value) const override
    {
        return formatter()->stringForObjectValue(value);
    }

    // Text passes three checks in turn: the shared formatter must accept it, the result must be a
    // number, and for grid sizes it must be above 0. The caller's value is written only after the
    // last one, so a refusal leaves it as it was.
    bool valueForString(const QString& text, QVariant* value, QString* error) const override
    {
        QVariant parsed;
        if (!formatter()->getObjectValue(&parsed, text, error))
            return false;
        if (parsed.typeId() != QMetaType::Double) {
            if (error)
                *error = TQLocalizedString(QStringLiteral("A value is required"));
            return false;
        }
        // Written as a negated comparison so that a value that is not a number is refused as well.
        if (m_positive && !(parsed.toDouble() > 0)) {
            if (error)
                *error = TQLocalizedString(QStringLiteral("Value must be greater than 0"));
            return false;
        }
        if (value)
            *value = parsed;
        return true;
    }

    bool isPartialStringValid(const QString& partial, QString* replacement, QString* error) const override
    {
        std::optional<QString> newText;
        const bool valid = formatter()->isPartialStringValid(partial, &newText, error);
        // A null string means no replacement, while a replacement by nothing is passed as empty
        // but not null, so the two can be told apart.
        if (replacement)
            *replacement = newText ? (newText->isEmpty() ? QString(QLatin1String("")) : *newText) : QString();
        return valid;
    }

private:
    std::shared_ptr<TQMetricsFormatter> formatter() const
    {
        if (auto shared = TQApplicationMetricsFormatter())
            return shared;
        // Made on first need and then shared by the fields, for when the application has no
        // formatter of its own.
        static const auto fallback
            = std::make_shared<TQMetricsFormatter>(TQUnitPoints, 3, QStringLiteral("--"));
        return fallback;
    }

    // True for the two grid sizes; offsets may be 0 or negative.
    bool m_positive;
};

} // namespace

TQGridPanelController::TQGridPanelController(QObject* parent)
    : QObject(parent)
{
    // The order matters: localize() writes into widgets that build() creates, and the observer
    // comes last because its handler uses the fields.
    build();
    localize();
    plat::NotificationCenter::defaultCenter().addObserver(
        this, TQDefaultUnitsChanged, nullptr, [this](const plat::Notification&) { defaultUnitsChanged(); });
}

TQGridPanelController::~TQGridPanelController()
{
    // Unsubscribed first, so no change of units can reach a controller that is being taken apart.
    // An open sheet is then ended before its window goes.
    plat::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    if (m_window && plat::Sheet::isActive(m_window))
        plat::Sheet::end(m_window, plat::Sheet::OK);
    // The dialog is created without a parent, so nothing else in Qt's ownership tree deletes it.
    delete m_window.data();
}

void TQGridPanelController::build()
{
    m_window = new QDialog;
    m_window->setObjectName(QStringLiteral("GridDialog"));
    auto lengthField = [&](bool positive) {
        auto* field = new TQMetricsTextField(m_window);
        field->setFormatter(std::make_shared<SharedLengthFormatter>(positive));
        field->setMinimumWidth(90);
        return field;
    };
    m_gridSizeX = lengthField(true);
    m_gridSizeY = lengthField(true);
    m_offsetX = lengthField(false);
    m_offsetY = lengthField(false);
    // A cell needs at least one step: the canvas divides by the count.
    auto stepsField = [&]() {
        auto* box = new QSpinBox(m_window);
        box->setRange(1, 1000);
        return box;
    };
    m_stepsX = stepsField();
    m_stepsY = stepsField();
    m_gridSizeLabel = new QLabel(m_window);
    m_stepsLabel = new QLabel(m_window);
    m_offsetLabel = new QLabel(m_window);
    m_showGrid = new QCheckBox(m_window);
    m_gridOnTop = new QCheckBox(m_window);
    m_snapToGrid = new QCheckBox(m_window);
    m_ok = new QPushButton(m_window);
    m_ok->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(m_gridSizeLabel, 0, 0);
    grid->addWidget(m_gridSizeX, 0, 1);
    grid->addWidget(m_gridSizeY, 0, 2);
    grid->addWidget(m_stepsLabel, 1, 0);
    grid->addWidget(m_stepsX, 1, 1);
    grid->addWidget(m_stepsY, 1, 2);
    grid->addWidget(m_offsetLabel, 2, 0);
    grid->addWidget(m_offsetX, 2, 1);
    grid->addWidget(m_offsetY, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(m_window);
    layout->addLayout(grid);
    layout->addWidget(m_showGrid);
    layout->addWidget(m_gridOnTop);
    layout->addWidget(m_snapToGrid);
    layout->addLayout(buttons);

    auto lengthCommitted = [this](TQMetricsTextField* field, void (TQGridPanelDocument::*setter)(double)) {
        connect(field, &plat::FormattedLineEdit::valueCommitted, this, [this, setter](const QVariant& value) {
            // The document is looked up at each commit, not when connecting, so the same
            // connections serve whatever setDocument() sets later.
            TQGridPanelDocument* document = m_document;
            if (m_loading || !document || value.typeId() != QMetaType::Double)
                return;
            (document->*setter)(value.toDouble());
            updatePDFView();
        });
    };
    lengthCommitted(m_gridSizeX, &TQGridPanelDocument::setGridSizeHorizontal);
    lengthCommitted(m_gridSizeY, &TQGridPanelDocument::setGridSizeVertical);
    lengthCommitted(m_offsetX, &TQGridPanelDocument::setGridOffsetHorizontal);
    lengthCommitted(m_offsetY, &TQGridPanelDocument::setGridOffsetVertical);
    auto stepsCommitted = [this](QSpinBox* box, void (TQGridPanelDocument::*setter)(std::uint64_t)) {
        connect(box, &QSpinBox::valueChanged, this, [this, setter](int value) {
            TQGridPanelDocument* document = m_document;
            // Checked before the conversion to unsigned, where a negative number would turn into a
            // huge count.
            if (m_loading || !document || value < 1)
                return;
            (document->*setter)(std::uint64_t(value));
            updatePDFView();
        });
    };
    stepsCommitted(m_stepsX, &TQGridPanelDocument::setGridStepsHorizontal);
    stepsCommitted(m_stepsY, &TQGridPanelDocument::setGridStepsVertical);
    auto switchToggled = [this](QCheckBox* box, void (TQGridPanelDocument::*setter)(bool)) {
        connect(box, &QCheckBox::toggled, this, [this, setter](bool on) {
            TQGridPanelDocument* document = m_document;
            if (m_loading || !document)
                return;
            (document->*setter)(on);
            updatePDFView();
        });
    };
    switchToggled(m_showGrid, &TQGridPanelDocument::setShowGrid);
    switchToggled(m_gridOnTop, &TQGridPanelDocument::setGridOnTop);
    switchToggled(m_snapToGrid, &TQGridPanelDocument::setSnapToGrid);
    connect(m_ok, &QPushButton::clicked, this, &TQGridPanelController::endSession);
}

void TQGridPanelController::localize()
{
    m_gridSizeLabel->setText(TQLocalizedString(QStringLiteral("Grid Size")));
    m_stepsLabel->setText(TQLocalizedString(QStringLiteral("Steps")));
    m_offsetLabel->setText(TQLocalizedString(QStringLiteral("Offset")));
    m_showGrid->setText(TQLocalizedString(QStringLiteral("Show Grid")));
    m_gridOnTop->setText(TQLocalizedString(QStringLiteral("Grid on Top")));
    m_snapToGrid->setText(TQLocalizedString(QStringLiteral("Snap to Grid")));
    m_ok->setText(TQLocalizedString(QStringLiteral("OK")));
    m_window->setWindowTitle(TQLocalizedString(QStringLiteral("Edit Grid")));
    // Comes after the texts are set, since their translated lengths decide the size needed.
    m_window->adjustSize();
}

void TQGridPanelController::setDocument(TQGridPanelDocument* document)
{
    // With null, the controls keep their old contents, but edits are ignored until a document is
    // set again.
    m_document = document;
    loadFromDocument();
}

void TQGridPanelController::loadFromDocument()
{
    if (!m_document)
        return;
    // Setting a spin box or check box emits the same signal as a user's change; without the flag,
    // loading would write values back and redraw the canvas.
    m_loading = true;
    m_gridSizeX->setValue(m_document->gridSizeHorizontal());
    m_gridSizeY->setValue(m_document->gridSizeVertical());
    m_offsetX->setValue(m_document->gridOffsetHorizontal());
    m_offsetY->setValue(m_document->gridOffsetVertical());
    // Clamped while still 64 bits wide, so a large count cannot overflow int. A stored 0 shows as
    // 1 and 5000 as 1000; the document keeps its own number until the user changes the box.
    m_stepsX->setValue(int(std::clamp<std::uint64_t>(m_document->gridStepsHorizontal(), 1, 1000)));
    m_stepsY->setValue(int(std::clamp<std::uint64_t>(m_document->gridStepsVertical(), 1, 1000)));
    m_showGrid->setChecked(m_document->showGrid());
    m_gridOnTop->setChecked(m_document->gridOnTop());
    m_snapToGrid->setChecked(m_document->snapToGrid());
    m_loading = false;
}

void TQGridPanelController::show()
{
    if (!m_document || plat::Sheet::isActive(m_window))
        return;
    // The document may have changed since it was set, so the controls are filled afresh at each
    // opening.
    loadFromDocument();
    beginSheet(m_window, m_document->windowForSheet(), [](std::int64_t) {});
}

void TQGridPanelController::endSession()
{
    // A value still being typed is committed before the sheet ends.
    if (auto* field = qobject_cast<plat::FormattedLineEdit*>(m_window->focusWidget()))
        field->commit();
    // Typed digits may not have become the box's value yet; interpretText() turns them into it,
    // and a changed value reaches the document through valueChanged.
    for (QSpinBox* box : { m_stepsX, m_stepsY })
        if (box->hasFocus())
            box->interpretText();
    // Takes the focus off the control while the sheet is still up, after its text has been
    // committed.
    m_window->setFocus();
    plat::Sheet::end(m_window, plat::Sheet::OK);
    m_window->hide();
}

void TQGridPanelController::updatePDFView()
{
    if (m_document)
        m_document->redisplayCanvas();
}

void TQGridPanelController::defaultUnitsChanged()
{
    // A field being edited is committed and loses the focus first, so that no half-typed text is
    // in the way when the fields are refreshed below.
    if (QWidget* focus = m_window->focusWidget()) {
        if (auto* field = qobject_cast<plat::FormattedLineEdit*>(focus))
            field->commit();
        focus->clearFocus();
    }
    // Step counts have no unit, so only the length fields are told.
    for (TQMetricsTextField* field : { m_gridSizeX, m_gridSizeY, m_offsetX, m_offsetY })
        field->preferredUnitsChanged(plat::Notification {});
}
