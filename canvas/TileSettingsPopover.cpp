/*
 * Builds the tile popover and keeps it in step with the canvas. The fields start from the canvas's
 * settings, and later changes are pushed back to it, where the grid is drawn; the canvas, not the
 * popover, holds the settings that tiling uses. The modifier keys, watched through an
 * application-wide event filter, choose the scope and the button's label. Tiling commits the
 * fields, reads pages and overlap from the canvas, closes the popover and only then starts the
 * work.
 */
#include "canvas/TileSettingsPopover.h"

#include "canvas/CanvasTypes.h"
#include "canvas/PageSurgeryGeometry.h"
#include "canvas/VRL_PDFView.h"

#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/MetricsTextField.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/ModifierKeys.h"
#include "services/AppServices.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// The services' formatter is wrapped with a deleter that does nothing, because the services keep
// ownership of it. Without services or a formatter there, one formatter in points is made on first
// use and shared by later calls.
std::shared_ptr<const TQMetricsFormatter> overlapFormatter()
{
    if (VRL_AppServices* services = VRL_AppServices::shared())
        if (const TQMetricsFormatter* shared = services->metricsFormatter())
            return std::shared_ptr<const TQMetricsFormatter>(shared, [](const TQMetricsFormatter*) {});
    static const auto points = std::make_shared<TQMetricsFormatter>(TQUnitPoints, 3, QString());
    return points;
}

} // namespace

VRL_TileSettingsViewController::VRL_TileSettingsViewController(VRL_PDFView& canvas)
    : m_canvas(&canvas)
{
    setObjectName(QStringLiteral("VRL_TileSettingsViewController"));
    m_across = new QSpinBox(this);
    m_down = new QSpinBox(this);
    for (QSpinBox* count : { m_across, m_down })
        count->setRange(1, int(VRL_MaxTilesAcross));
    m_horizontalOverlap = new TQMetricsTextField(this);
    m_verticalOverlap = new TQMetricsTextField(this);
    for (TQMetricsTextField* field : { m_horizontalOverlap, m_verticalOverlap })
        field->setFormatter(overlapFormatter());
    // The fields are filled before their signals are connected, so a half-filled set of values
    // never reaches the canvas.
    m_across->setValue(int(canvas.numberOfHorizontalTiles()));
    m_down->setValue(int(canvas.numberOfVerticalTiles()));
    m_horizontalOverlap->setValue(canvas.tileOverlap().width());
    m_verticalOverlap->setValue(canvas.tileOverlap().height());

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(text("Number of Tiles H:"), this), 0, 0, Qt::AlignRight);
    grid->addWidget(m_across, 0, 1);
    grid->addWidget(new QLabel(text("Number of Tiles V:"), this), 1, 0, Qt::AlignRight);
    grid->addWidget(m_down, 1, 1);
    grid->addWidget(new QLabel(text("Horizontal Overlap:"), this), 2, 0, Qt::AlignRight);
    grid->addWidget(m_horizontalOverlap, 2, 1);
    grid->addWidget(new QLabel(text("Vertical Overlap:"), this), 3, 0, Qt::AlignRight);
    grid->addWidget(m_verticalOverlap, 3, 1);
    auto* info = new QLabel(text("Hold down the alt key to tile selected pages\nHold down the alt and "
                                 "shift keys to tile all pages"),
        this);
    m_tileButton = new QPushButton(text("Tile"), this);
    m_tileButton->setDefault(true);
    m_cancelButton = new QPushButton(text("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_tileButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(info);
    layout->addLayout(buttons);

    connect(m_across, qOverload<int>(&QSpinBox::valueChanged), this, [this] { updatePreviewCanvas(); });
    connect(m_down, qOverload<int>(&QSpinBox::valueChanged), this, [this] { updatePreviewCanvas(); });
    connect(m_horizontalOverlap, &plat::FormattedLineEdit::valueCommitted, this,
        [this] { updatePreviewCanvas(); });
    connect(
        m_verticalOverlap, &plat::FormattedLineEdit::valueCommitted, this, [this] { updatePreviewCanvas(); });
    // The modifiers are read again at the click, so the scope fits the keys held now even if a key
    // event did not reach the filter.
    connect(m_tileButton, &QPushButton::clicked, this, [this] {
        flagsChanged(plat::ModifierKeys::toQt(plat::ModifierKeys::current()));
        tile();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_canvas)
            m_canvas->closePopover();
    });
    flagsChanged(plat::ModifierKeys::toQt(plat::ModifierKeys::current()));
    // Installed on the application so that Alt and Shift are noticed whichever widget has the
    // focus; the destructor takes it off again.
    qApp->installEventFilter(this);
}

VRL_TileSettingsViewController::~VRL_TileSettingsViewController()
{
    qApp->removeEventFilter(this);
}

void VRL_TileSettingsViewController::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    // Both keys are tested first, since the test for Alt alone would also hold with Shift down.
    if ((modifiers & Qt::AltModifier) && (modifiers & Qt::ShiftModifier)) {
        m_applicationScope = VRLApplicationScopeAllPages;
        m_tileButton->setText(text("Tile All"));
    } else if (modifiers & Qt::AltModifier) {
        m_applicationScope = VRLApplicationScopeSelectedPages;
        m_tileButton->setText(text("Tile Selected"));
    } else {
        m_applicationScope = VRLApplicationScopePage;
        m_tileButton->setText(text("Tile"));
    }
}

bool VRL_TileSettingsViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // For a modifier key's own event, modifiers() gives the state after it: releasing Shift
        // with Alt still down goes from all pages to the selected ones.
        if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_Shift)
            flagsChanged(key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

void VRL_TileSettingsViewController::updatePreviewCanvas()
{
    if (!m_canvas)
        return;
    m_canvas->setTileSettings(m_across->value(), m_down->value(),
        QSizeF(m_horizontalOverlap->value().toDouble(), m_verticalOverlap->value().toDouble()));
}

void VRL_TileSettingsViewController::tile()
{
    if (!m_canvas)
        return;
    // The overlaps are committed and copied to the canvas first, because the overlap used for
    // tiling is read back from the canvas below.
    m_horizontalOverlap->commit();
    m_verticalOverlap->commit();
    updatePreviewCanvas();
    // Closing the popover may take this controller with it, so what the tiling needs is held in
    // locals and no member is used after closePopover(). The canvas pointer is guarded and tested
    // again for the same reason.
    QPointer<VRL_PDFView> canvas = m_canvas;
    const auto pages = canvas->pagesForScope(canvas->pageToSplit(), m_applicationScope);
    const QSizeF overlap = canvas->tileOverlap();
    // The popover goes first; a confirmation, when several pages are
    // concerned, follows on the document's window.
    canvas->closePopover();
    if (canvas)
        canvas->tilePagesWithOverlap(overlap, pages);
}

void VRL_TileSettingsViewController::popoverDidClose()
{
    // The canvas may be gone before its popover reports the close. Otherwise the mode and split
    // type are reset, while the tile counts and overlaps on the canvas are left alone.
    if (!m_canvas)
        return;
    m_canvas->setViewMode(VRLViewModeText);
    m_canvas->setPageSplitType(VRLPageSplitNone);
}
