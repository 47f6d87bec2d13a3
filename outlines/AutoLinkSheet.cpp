/*
 * Asks the user what to link and hands the answer to the link job. The constructor fills the
 * fields from the document's stored settings, and beginSheet attaches the dialog to the document's
 * window. On OK, endSheet puts the request through problemWith, and a problem keeps the sheet open
 * with its text in red. Once the sheet has ended, panelDidEnd reads the fields again and starts
 * VRL_AutoLinks::run. The document is held weakly, so the later steps test that it is still there.
 */
#include "outlines/AutoLinkSheet.h"

#include "document/PDFVarnelDocument.h"
#include "foundation/RegularExpressions.h"
#include "model/VRL_PDFDocument.h"
#include "outlines/OutlineStrings.h"
#include "platform/ui/Sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using VRL_OutlineStrings::localized;

VRL_AutoLinkSheet::VRL_AutoLinkSheet(PDFVarnelDocument* document, bool toPattern, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
    , m_toPattern(toPattern)
{
    setObjectName(toPattern ? QStringLiteral("TQAutoLinkFormulationToPattern")
                            : QStringLiteral("TQAutoLinkFormulation"));
    // The sheet is named as the command that opens it.
    setWindowTitle(toPattern ? localized("Link Cross-Document References to Web Addresses")
                             : localized("Link Cross-Document References to Target Pages"));
    const auto settings = document ? document->autoLinkSettings() : PDFVarnelDocument::AutoLinkSettings {};
    const auto pdf = document ? document->sourcePDFDocument() : nullptr;
    const int pages = pdf ? pdf->pageCount() : 0;

    // Without stored ranges the whole document is proposed, so 12 pages give "1-12". With no PDF
    // the text is "1-0", which names no page.
    m_pages = new QLineEdit(
        settings.pageRanges.isEmpty() ? QStringLiteral("%1-%2").arg(1).arg(pages) : settings.pageRanges);
    m_formula = new QLineEdit(settings.formula);
    auto* insertLabel = new QPushButton(localized("Insert Label"));
    m_order = new QComboBox;
    // request() hands on the index as the capture order, so the entries must stay in the order of
    // the values that matchesOnPage compares with.
    m_order->addItems({ localized("No Location"), localized("Location First"), localized("Location Last") });
    m_whole = new QCheckBox(localized("Link Whole Match"));
    m_whole->setChecked(settings.linkWholeMatch);
    m_problem = new QLabel;
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_ok = new QPushButton(localized("OK"));
    m_cancel = new QPushButton(localized("Cancel"));
    m_ok->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(localized("Pages:"), m_pages);
    auto* formulaRow = new QHBoxLayout;
    formulaRow->addWidget(m_formula, 1);
    formulaRow->addWidget(insertLabel);
    form->addRow(localized("Formula:"), formulaRow);
    if (toPattern) {
        // Made in this mode only. Otherwise the pointer stays null, which is why request() looks
        // at m_toPattern before reading it.
        m_pattern = new QLineEdit(QStringLiteral("https://example.org/search?q=<|$match|>"));
        form->addRow(localized("Link Pattern:"), m_pattern);
    } else {
        form->addRow(localized("Location On Target Page:"), m_order);
    }
    form->addRow(QString(), m_whole);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addLayout(buttons);
    if (toPattern)
        m_order->hide();

    connect(insertLabel, &QPushButton::clicked, this, &VRL_AutoLinkSheet::insertLabelIdentifier);
    connect(m_formula, &QLineEdit::textChanged, this, &VRL_AutoLinkSheet::refreshCaptureOrderPopupButton);
    connect(m_ok, &QPushButton::clicked, this, [this] { endSheet(plat::Sheet::OK); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { endSheet(plat::Sheet::Cancel); });
    // The formula was filled in before textChanged was connected, so the menu's first state has to
    // be set by a direct call.
    refreshCaptureOrderPopupButton();
}

void VRL_AutoLinkSheet::insertLabelIdentifier()
{
    // The insertion changes the text and so triggers refreshCaptureOrderPopupButton: a second
    // group added to a formula of one enables the menu.
    m_formula->insert(QStringLiteral("(\\w+)"));
}

void VRL_AutoLinkSheet::refreshCaptureOrderPopupButton()
{
    // The index goes back to "No Location" too, so a choice made for two groups cannot linger in
    // the request once the formula has one or three.
    if (captureCount(m_formula->text()) != 2) {
        m_order->setCurrentIndex(0);
        m_order->setEnabled(false);
    } else {
        m_order->setEnabled(true);
    }
}

VRL_AutoLinkRequest VRL_AutoLinkSheet::request() const
{
    VRL_AutoLinkRequest r;
    r.formula = m_formula->text();
    r.pageRanges = m_pages->text();
    r.linkWholeMatch = m_whole->isChecked();
    if (m_toPattern)
        r.linkPattern = m_pattern->text();
    else
        r.captureOrder = m_order->currentIndex();
    return r;
}

QString VRL_AutoLinkSheet::problemWith(const VRL_AutoLinkRequest& request, qint64 pageCount)
{
    // The first problem found is the one shown: formula, then pattern, then pages. A pageCount of
    // 0 leaves no page to name, so such a request is refused.
    const QString problem = VRL_AutoLinks::problemWith(request);
    if (!problem.isEmpty())
        return problem;
    if (request.urlMode() && !request.linkPattern.contains(QStringLiteral("<|$match|>")))
        return localized("The link pattern needs \"<|$match|>\" where the matched text goes.");
    if (VRL_AutoLinks::pageNumbers(request.pageRanges, pageCount).isEmpty())
        return localized("The pages name no page of the document (1 to %1).").arg(pageCount);
    return {};
}

void VRL_AutoLinkSheet::beginSheet()
{
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    // The callback may come after the dialog is destroyed, so it tests a weak pointer instead of
    // relying on this.
    plat::Sheet::begin(this, window, [self = QPointer<VRL_AutoLinkSheet>(this)](int code) {
        if (self)
            self->panelDidEnd(code);
    });
}

void VRL_AutoLinkSheet::endSheet(int code)
{
    // Cancel closes whatever the fields hold. An OK whose document has gone closes too, and
    // panelDidEnd then does nothing.
    if (code == plat::Sheet::OK && m_document) {
        const auto pdf = m_document->sourcePDFDocument();
        const QString problem = problemWith(request(), pdf ? pdf->pageCount() : 0);
        if (!problem.isEmpty()) {
            // Reported before anything runs; the sheet stays for a correction.
            m_problem->setText(problem);
            return;
        }
    }
    plat::Sheet::end(this, code);
}

void VRL_AutoLinkSheet::panelDidEnd(int code)
{
    if (code != plat::Sheet::OK || !m_document)
        return;
    // Copied because the job ends later, when the sheet may be gone; the lambda below must not
    // reach back into this.
    auto done = onJobDone;
    // The links are made in annotation mode, where they show.
    m_document->setCanvasViewMode(1);
    VRL_AutoLinks::run(*m_document, request(), [done](int linked, const QString&) {
        if (done)
            done(linked);
    });
}
