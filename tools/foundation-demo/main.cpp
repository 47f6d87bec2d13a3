// Shows the foundation's controls in one window. With --screenshot FILE the
// window saves an image of itself and the program quits.
#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/AnchoredButtonBar.h"
#include "foundation/widgets/GradientBarView.h"
#include "foundation/widgets/MetricsTextField.h"
#include "foundation/widgets/OverlayWindow.h"
#include "foundation/widgets/SegmentedControls.h"
#include "foundation/widgets/SmallViews.h"
#include "foundation/widgets/SplitViews.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Draws a disc 12 across in a 16 x 16 image, which leaves 2 pixels free on each side. The selected
// form ignores the colour and is white.
QImage toolImage(const QColor& color, bool selected)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this the area around the disc would be
    // garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(selected ? Qt::white : color);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return image;
}

// Each control keeps itself centred in its own holder.
QWidget* segmented(QWidget* parent, std::unique_ptr<VRL_SegmentedCellBase> cell, QMenu* menu)
{
    auto* holder = new QWidget(parent);
    holder->setFixedSize(130, 26);
    auto* control = new VRL_SegmentedControl(holder);
    // The setters below take the value first and the segment index second, counted from 0: the
    // middle segment starts selected and the last one gets the menu.
    control->setSegmentCount(3);
    const char* names[] = { "demoRed", "demoGreen", "demoBlue" };
    for (int i = 0; i < 3; ++i) {
        control->setWidth(36, i);
        control->setImageName(QString::fromLatin1(names[i]), i);
    }
    control->setMenu(menu, 2);
    control->setSelected(true, 1);
    control->setCell(std::move(cell));
    // Three segments of 36 make the width of 108. A height of 24 from y = 1 leaves one pixel above
    // and below within the holder's 26.
    control->setGeometry(0, 1, 108, 24);
    return holder;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotIndex = int(args.indexOf(QStringLiteral("--screenshot")));
    // Without the option the index is -1 and the path stays empty. If the option comes last,
    // value() finds nothing after it and also gives an empty string, so the window then opens as
    // usual.
    const QString shot = shotIndex >= 0 ? args.value(shotIndex + 1) : QString();

    const QColor colors[] = { QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 80, 200) };
    const char* names[] = { "demoRed", "demoGreen", "demoBlue" };
    // These names must match the ones segmented() gives its segments. The white form is registered
    // under the same name with a suffix, such as "demoRedSelected".
    for (int i = 0; i < 3; ++i) {
        TQRegisterImage(QString::fromLatin1(names[i]), toolImage(colors[i], false));
        TQRegisterImage(
            QString::fromLatin1(names[i]) + QStringLiteral("Selected"), toolImage(colors[i], true));
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Foundation controls"));
    auto* split = new VRL_ThinBlackDividerSplitView(Qt::Horizontal);
    window.setCentralWidget(split);

    // Left pane: a list with an anchored button bar under it.
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* table = new VRL_InnerShadowTableView;
    // setModel() does not take ownership of a model, so the table is made its parent and deletes
    // it.
    auto* model = new QStandardItemModel(8, 1, table);
    for (int r = 0; r < 8; ++r)
        model->setItem(r, 0, new QStandardItem(QStringLiteral("Page %1").arg(r + 1)));
    table->setModel(model);
    leftLayout->addWidget(table);
    auto* bar = new TQAnchoredButtonBar(left);
    bar->setFixedHeight(23);
    // The buttons are placed by hand, at x = 0, 28 and 56. Starting at y = 1 with a height of 22,
    // they reach the bottom of the 23 high bar.
    for (int i = 0; i < 3; ++i) {
        auto* button = new TQAnchoredButton(i == 0 ? QStringLiteral("+")
                : i == 1                           ? QStringLiteral("-")
                                                   : QStringLiteral("…"),
            bar);
        button->setGeometry(i * 28, 1, 28, 22);
        button->setFlat(true);
    }
    leftLayout->addWidget(bar);
    split->addWidget(left);

    // Right pane: gradient bar with segmented controls, a length field, a shadow backdrop.
    auto* right = new TQWhiteView;
    auto* rightLayout = new QVBoxLayout(right);
    auto* ribbon = new VRL_GradientbarView;
    ribbon->setFixedHeight(34);
    auto* ribbonLayout = new QHBoxLayout(ribbon);
    // All three segmented controls share this menu. It belongs to the window, not to any of them.
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("Option"));
    ribbonLayout->addWidget(segmented(ribbon, std::make_unique<VRL_SegmentedCell>(), menu));
    ribbonLayout->addWidget(segmented(ribbon, std::make_unique<VRL_DivisionLessSegmentedCell>(), menu));
    ribbonLayout->addWidget(segmented(ribbon, std::make_unique<VRL_ToolbarSegmentedCell>(), menu));
    ribbonLayout->addStretch();
    rightLayout->addWidget(ribbon);

    // The label gives the value in points while the formatter is made for millimetres: 595 / 72 *
    // 25.4 is about 209.9.
    auto formatter = std::make_shared<TQMetricsFormatter>(TQUnitMillimeters, 2, QStringLiteral("--"));
    auto* field = new TQMetricsTextField;
    field->setFormatter(formatter);
    field->setValue(595.0);
    rightLayout->addWidget(new QLabel(QStringLiteral("Width (595 points):")));
    rightLayout->addWidget(field);
    auto* backdrop = new VRL_RightAndUpFacingInnerShadowView;
    backdrop->setOpacity(0.4);
    backdrop->setMinimumHeight(120);
    rightLayout->addWidget(backdrop);
    auto* label
        = new VRL_ClickThroughLabel(QStringLiteral("Click-through label over the backdrop"), backdrop);
    label->move(12, 40);
    split->addWidget(right);
    // The two sizes add up to the width of 600 the window gets below.
    split->setSizes({ 180, 420 });

    window.resize(600, 360);
    window.show();
    auto* overlay = new SZOverlayWindow(right, new QWidget);
    // The ribbon's height is fixed at 34, so the margin passed is 43.
    overlay->resizeWithTopMargin(ribbon->height() + 9, false);
    overlay->setAlphaValue(0.3);

    if (!shot.isEmpty()) {
        // The timer can only fire once exec() runs, which gives the window 300 ms to be laid out
        // and painted. The exit code set here is what exec() returns, so the process ends with 0
        // if the image was saved and 1 if not. The captured locals live in main(), which does not
        // return before exec() does.
        QTimer::singleShot(300, &window, [&]() {
            const bool ok = window.grab().save(shot);
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
