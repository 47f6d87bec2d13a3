#include "document/SaveOptionsAccessory.h"

#include "document/PDFVarnelDocument.h"
#include "platform/base/Beep.h"
#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QUrl>

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

QList<VRL_FilterMenuItem> filtersIn(const QString& folder)
{
    QList<VRL_FilterMenuItem> items;
    if (folder.isEmpty())
        return items;
    const QFileInfoList files = QDir(folder).entryInfoList(
        { QStringLiteral("*.qfilter") }, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : files) {
        QString title;
        QFile f(info.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            title = QString::fromUtf8(f.readLine(256)).trimmed();
        if (title.isEmpty())
            title = info.completeBaseName();
        items.append({ title, info.absoluteFilePath(), true });
    }
    return items;
}

} // namespace

QString VRL_systemFilterFolder()
{
    return QStringLiteral("/usr/share/pdf-varnel/filters");
}

QString VRL_userFilterFolder()
{
    return plat::Paths::applicationSupport() + QStringLiteral("/Filters");
}

QList<VRL_FilterMenuItem> VRL_filterMenuItems(const QString& systemFolder, const QString& userFolder)
{
    QList<VRL_FilterMenuItem> items;
    items.append({ text("None"), QString(), true });
    const QList<VRL_FilterMenuItem> system = filtersIn(systemFolder);
    if (!system.isEmpty()) {
        items.append({ text("System Filters"), QString(), false });
        items += system;
    }
    const QList<VRL_FilterMenuItem> user = filtersIn(userFolder);
    if (!user.isEmpty()) {
        items.append({ text("User Filters"), QString(), false });
        items += user;
    }
    items.append({ text("Add Filters…"), QString(), true });
    return items;
}

QString VRL_filterPathForIndex(const QList<VRL_FilterMenuItem>& items, int index)
{
    if (index <= 0 || index >= items.size() - 1)
        return {};
    return items.at(index).path;
}

VRL_SaveOptionsAccessory::VRL_SaveOptionsAccessory(const VRL_SaveOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_initial(options)
{
    setObjectName(QStringLiteral("SaveDocumentAsOptionsAccessory"));
    auto* form = new QFormLayout(this);
    m_filters = new QComboBox(this);
    m_filters->setObjectName(QStringLiteral("quartzFilterOptionsPopUp"));
    form->addRow(new QLabel(text("Filter:"), this), m_filters);
    m_owner = new QLineEdit(options.ownerPassword.value_or(QString()), this);
    m_owner->setObjectName(QStringLiteral("ownerPassword"));
    m_owner->setEchoMode(QLineEdit::Password);
    form->addRow(new QLabel(text("Owner password (required):"), this), m_owner);
    m_user = new QLineEdit(options.userPassword.value_or(QString()), this);
    m_user->setObjectName(QStringLiteral("userPassword"));
    m_user->setEchoMode(QLineEdit::Password);
    form->addRow(new QLabel(text("User password (optional):"), this), m_user);
    m_require = new QCheckBox(text("Require password to open document"), this);
    m_require->setChecked(options.requirePasswordToOpenDocument);
    form->addRow(m_require);
    m_printing = new QCheckBox(text("Allow Printing"), this);
    m_printing->setChecked(options.allowPrinting);
    form->addRow(m_printing);
    m_copying = new QCheckBox(text("Allow Copying"), this);
    m_copying->setChecked(options.allowCopying);
    form->addRow(m_copying);
    prepareFiltersPopUp();
    connect(m_filters, &QComboBox::activated, this, [this](int index) {
        if (index != m_items.size() - 1)
            return;
        // "Add Filters…": the user's filter folder in the file manager.
        QDir().mkpath(VRL_userFilterFolder());
        plat::Workspace::shared()->openFile(VRL_userFilterFolder(), this);
        m_filters->setCurrentIndex(0);
    });
}

void VRL_SaveOptionsAccessory::prepareFiltersPopUp()
{
    const QString chosen = VRL_filterPathForIndex(m_items, m_filters->currentIndex());
    m_items = VRL_filterMenuItems(VRL_systemFilterFolder(), VRL_userFilterFolder());
    m_filters->clear();
    int current = 0;
    const QString wanted = chosen.isEmpty() ? m_initial.filterPath : chosen;
    for (int i = 0; i < m_items.size(); ++i) {
        m_filters->addItem(m_items.at(i).title);
        if (!m_items.at(i).enabled) {
            if (auto* model = qobject_cast<QStandardItemModel*>(m_filters->model()))
                model->item(i)->setEnabled(false);
        }
        if (!wanted.isEmpty() && m_items.at(i).path == wanted)
            current = i;
    }
    m_filters->setCurrentIndex(current);
}

VRL_SaveOptions VRL_SaveOptionsAccessory::options() const
{
    VRL_SaveOptions o = m_initial;
    // A field the user left empty counts as set to nothing only when the
    // option was set before; otherwise it stays unset.
    o.ownerPassword = m_owner->text().isEmpty() && !m_initial.ownerPassword
        ? std::nullopt
        : std::optional<QString>(m_owner->text());
    o.userPassword = m_user->text().isEmpty() && !m_initial.userPassword
        ? std::nullopt
        : std::optional<QString>(m_user->text());
    o.requirePasswordToOpenDocument = m_require->isChecked();
    o.allowPrinting = m_printing->isChecked();
    o.allowCopying = m_copying->isChecked();
    o.filterPath = VRL_filterPathForIndex(m_items, m_filters->currentIndex());
    o.chosen = true;
    return o;
}

bool PDFVarnelDocument::prepareSaveOptionsAccessory(plat::SavePanel* panel)
{
    auto* accessory = new VRL_SaveOptionsAccessory(saveOptions());
    panel->setAccessoryView(accessory);
    QPointer<PDFVarnelDocument> self(this);
    QPointer<VRL_SaveOptionsAccessory> guard(accessory);
    panel->setValidator([self, guard](const QString&) {
        if (!self || !guard)
            return true;
        const VRL_SaveOptions chosen = guard->options();
        if (!VRL_saveOptionsAcceptFileName(chosen)) {
            plat::Beep::play();
            return false;
        }
        self->setSaveOptions(chosen);
        return true;
    });
    return true;
}
