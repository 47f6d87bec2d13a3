/*
 * Builds three small input forms for the page list: relabelling pages, renaming their source, and
 * selecting every n-th page. Each form reads its fields when its confirming button is clicked or
 * Return is pressed in a connected field, passes the values to the shared controller, and then
 * emits closeRequested. Cancel emits that signal directly, so the controller is not called. The
 * forms change no pages themselves; which pages are affected is decided by the controller from the
 * list's selection.
 */
#include "pagetools/PagePopovers.h"

#include "pagetools/Numerals.h"
#include "pagetools/PageListController.h"
#include "pagetools/SheetButtons.h"

#include "document/DocumentStrings.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <limits>

namespace {

using VRL_DocumentStrings::text;

} // namespace

// A null controller is accepted: the derived forms test the pointer before each use and then
// merely close.
VRL_PagePopover::VRL_PagePopover(VRL_PageListController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
}

// ---- relabel ---------------------------------------------------------------------------------

VRL_RelabelViewController::VRL_RelabelViewController(VRL_PageListController* controller, QWidget* parent)
    : VRL_PagePopover(controller, parent)
    , m_startLabel(new QLabel(this))
    , m_prefixLabel(new QLabel(this))
    , m_suffixLabel(new QLabel(this))
    , m_styleLabel(new QLabel(this))
    , m_start(new QLineEdit(QStringLiteral("1"), this))
    , m_prefix(new QLineEdit(this))
    , m_suffix(new QLineEdit(this))
    , m_style(new QComboBox(this))
    , m_relabel(new QPushButton(this))
    , m_cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("VRL_RelabelViewController"));
    m_start->setObjectName(QStringLiteral("relabelStartNumberInputField"));
    m_prefix->setObjectName(QStringLiteral("prefixTextField"));
    m_suffix->setObjectName(QStringLiteral("suffixTextField"));
    m_style->setObjectName(QStringLiteral("numeralStylePopupButton"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_startLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(m_start, 0, 1);
    grid->addWidget(m_prefixLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_prefix, 1, 1);
    grid->addWidget(m_suffixLabel, 2, 0, Qt::AlignRight);
    grid->addWidget(m_suffix, 2, 1);
    grid->addWidget(m_styleLabel, 3, 0, Qt::AlignRight);
    grid->addWidget(m_style, 3, 1);
    grid->addLayout(VRL_buttonRow(m_cancel, m_relabel), 4, 0, 1, 2);
    // Fills in all captions and the numeral entries, which the widgets above were created without.
    // Keeping this in one method lets the texts be set again later without rebuilding the form.
    localize();
    // The signal carries the index of the chosen entry, and that index serves directly as the
    // style number.
    connect(m_style, &QComboBox::currentIndexChanged, this, &VRL_RelabelViewController::numeralStyleChanged);
    connect(m_relabel, &QPushButton::clicked, this, &VRL_RelabelViewController::performRelabelAction);
    connect(m_start, &QLineEdit::returnPressed, this, &VRL_RelabelViewController::performRelabelAction);
    connect(m_cancel, &QPushButton::clicked, this, &VRL_PagePopover::closeRequested);
}

void VRL_RelabelViewController::localize()
{
    m_startLabel->setText(text("Relabel Pages Starting With Number:"));
    m_prefixLabel->setText(text("Prefix:"));
    m_suffixLabel->setText(text("Suffix:"));
    m_styleLabel->setText(text("Numeral Style:"));
    m_relabel->setText(text("Relabel"));
    m_cancel->setText(text("Cancel"));
    // Refilling the box moves its index to -1 and back to 0. Without the blocker, the change to 0
    // would reach numeralStyleChanged() and convert the start number although the user chose
    // nothing.
    const QSignalBlocker block(m_style);
    m_style->clear();
    // The order is significant: an entry's position is the style number given to
    // VRL_convertNumeral() and relabelSelectedPages(), so 0 is plain digits and 4 is capital
    // letters. A new or moved entry must be matched there and in the range check of
    // numeralStyleChanged().
    m_style->addItems({ text("1, 2, 3, …"), text("i, ii, iii, …"), text("I, II, III, …"), text("a, b, c, …"),
        text("A, B, C, …") });
    m_style->setCurrentIndex(0);
}

// The start value is passed on as typed, in the notation of the chosen style. The last argument is
// false only when the field is empty. The controller's result is not used, so the form closes even
// if no page was selected.
void VRL_RelabelViewController::performRelabelAction()
{
    const QString start = m_start->text();
    if (m_controller)
        m_controller->relabelSelectedPages(
            m_style->currentIndex(), start, m_prefix->text(), m_suffix->text(), !start.isEmpty());
    emit closeRequested();
}

void VRL_RelabelViewController::numeralStyleChanged(int style)
{
    // A combo box reports -1 when it has no current entry, which is no style to convert to.
    if (style < 0 || style > 4)
        return;
    // Rewrites the start value in the new notation, so that 3 under the first entry should read
    // iii under the second. When no conversion is returned, the field keeps its text and a beep
    // tells the user.
    if (const auto converted = VRL_convertNumeral(m_start->text(), m_oldNumeralStyle, style))
        m_start->setText(*converted);
    else
        plat::Beep::play();
    // Remembered because the signal delivers only the new index, while the next conversion also
    // needs the style being left.
    m_oldNumeralStyle = style;
}

// ---- rename source ------------------------------------------------------------------------------

VRL_RenameSourceNameViewController::VRL_RenameSourceNameViewController(
    VRL_PageListController* controller, QWidget* parent)
    : VRL_PagePopover(controller, parent)
    , m_name(new QLineEdit(this))
{
    setObjectName(QStringLiteral("VRL_RenameSourceNameViewController"));
    m_name->setObjectName(QStringLiteral("sourceNameTextField"));
    auto* ok = new QPushButton(text("OK"), this);
    auto* cancel = new QPushButton(text("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text("New Source Name"), this));
    layout->addWidget(m_name);
    layout->addLayout(VRL_buttonRow(cancel, ok));
    m_name->setMinimumWidth(200);
    connect(ok, &QPushButton::clicked, this, &VRL_RenameSourceNameViewController::performRenameAction);
    connect(
        m_name, &QLineEdit::returnPressed, this, &VRL_RenameSourceNameViewController::performRenameAction);
    connect(cancel, &QPushButton::clicked, this, &VRL_PagePopover::closeRequested);
}

// The name is handed over exactly as typed, neither trimmed nor checked for being empty.
void VRL_RenameSourceNameViewController::performRenameAction()
{
    if (m_controller)
        m_controller->renameSourceOfSelectedPages(m_name->text());
    emit closeRequested();
}

// ---- every n-th page ----------------------------------------------------------------------------

VRLSelectEveryNthPageViewController::VRLSelectEveryNthPageViewController(
    VRL_PageListController* controller, QWidget* parent)
    : VRL_PagePopover(controller, parent)
    , m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("VRLSelectEveryNthPageViewController"));
    m_field->setObjectName(QStringLiteral("textField"));
    m_field->setMaximumWidth(60);
    auto* ok = new QPushButton(text("OK"), this);
    auto* cancel = new QPushButton(text("Cancel"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(text("Select every"), this));
    row->addWidget(m_field);
    row->addWidget(new QLabel(text("pages"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(VRL_buttonRow(cancel, ok));
    connect(ok, &QPushButton::clicked, this, &VRLSelectEveryNthPageViewController::performSelection);
    connect(m_field, &QLineEdit::returnPressed, this, &VRLSelectEveryNthPageViewController::performSelection);
    connect(cancel, &QPushButton::clicked, this, &VRL_PagePopover::closeRequested);
}

// Turns the typed interval into the number of rows to skip. Entering 3 gives a skip of 2, which
// with no selection takes rows 0, 3, 6 and so on. Text that is no number becomes 0 and so a skip
// of -1, which the row rule treats as 0, taking each row of its range.
void VRLSelectEveryNthPageViewController::performSelection()
{
    const QString entered = m_field->text().trimmed();
    bool ok = false;
    qint64 n = entered.toLongLong(&ok);
    // Digits past the largest number count as the largest, not as none.
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    // toLongLong() fails alike for letters and for numbers that are too large, so the pattern
    // tells them apart. The largest value leaves a skip one below it, so the row rule's skip + 1
    // still fits in 64 bits.
    if (!ok)
        n = digits.match(entered).hasMatch() ? std::numeric_limits<qint64>::max() : 0;
    if (m_controller)
        m_controller->selectEveryNthPage(n - 1);
    emit closeRequested();
}
