/*
 * Builds a QMessageBox from the stored texts, style and button titles, then shows it as a sheet or
 * in a blocking loop. Both ways go through buildBox(), which fills m_box and m_buttonWidgets;
 * codeOf() later turns the pressed button's position back into the code addButton() returned. The
 * setters only store values, so they have to be called before beginSheet() or runModal() to reach
 * the box.
 */
#include "platform/ui/Alert.h"

#include "platform/ui/Sheet.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace plat {

Alert::Alert(QObject* parent)
    : QObject(parent)
{
}

Alert::~Alert()
{
    // A sheet still up ends with its alert (as Aborted): its box would
    // otherwise stay open and report its end to an alert that is gone.
    delete m_box;
}

void Alert::setTitle(const QString& title)
{
    m_title = title;
}

void Alert::setMessageText(const QString& text)
{
    m_messageText = text;
}

void Alert::setInformativeText(const QString& text)
{
    m_informativeText = text;
}

int Alert::addButton(const QString& title)
{
    m_buttons.append(title);
    // The size is read after the append: the third title gives 1000 + 3 - 1 = 1002.
    return Sheet::FirstButton + int(m_buttons.size()) - 1;
}

QString Alert::localizedOK()
{
    return QCoreApplication::translate("Alert", "OK");
}

QString Alert::localizedCancel()
{
    return QCoreApplication::translate("Alert", "Cancel");
}

QMessageBox* Alert::buildBox(QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(m_title.isEmpty() ? QGuiApplication::applicationDisplayName() : m_title);
    box->setText(m_messageText);
    box->setInformativeText(m_informativeText);
    // Keeps markup characters in the message text literal instead of rendering them as rich text.
    box->setTextFormat(Qt::PlainText);
    switch (m_style) {
    case Style::Warning:
        box->setIcon(QMessageBox::Warning);
        break;
    case Style::Informational:
        box->setIcon(QMessageBox::Information);
        break;
    case Style::Critical:
        box->setIcon(QMessageBox::Critical);
        break;
    }
    if (!m_icon.isNull())
        box->setIconPixmap(m_icon);

    QStringList titles = m_buttons;
    // The fallback goes into the local copy, so buttonTitles() stays empty.
    if (titles.isEmpty())
        titles << localizedOK();
    m_buttonWidgets.clear();
    QAbstractButton* escape = nullptr;
    for (int i = 0; i < titles.size(); ++i) {
        // Roles only order the buttons; the codes come from their position.
        auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        // "Save", "Cancel", "Delete" get the accept, reject and destructive roles in that order.
        if (i > 0 && titles.at(i) != localizedCancel())
            role = QMessageBox::DestructiveRole;
        QPushButton* b = box->addButton(titles.at(i), role);
        m_buttonWidgets.append(b);
        if (i == 0)
            box->setDefaultButton(b);
        if (titles.at(i) == localizedCancel())
            escape = b;
    }
    if (!escape && titles.size() == 1)
        escape = m_buttonWidgets.first();
    box->setEscapeButton(escape);
    m_box = box;
    return box;
}

int Alert::codeOf(QAbstractButton* button) const
{
    // Relies on m_buttonWidgets being in title order. A null or foreign button has index -1 and
    // counts as Sheet::Cancel.
    const int i = int(m_buttonWidgets.indexOf(button));
    return i < 0 ? Sheet::Cancel : Sheet::FirstButton + i;
}

void Alert::beginSheet(QWidget* window, std::function<void(int)> onEnd)
{
    QMessageBox* box = buildBox(window ? window->window() : nullptr);
    // QMessageBox finishes with a value of its own; report the button's code.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
        [this, box](QAbstractButton* b) { box->setProperty("_plat_code", codeOf(b)); });
    Sheet::begin(box, window, [this, box, onEnd = std::move(onEnd)](int rawCode) {
        // An aborted sheet's box may be being destroyed: it is not asked.
        const QVariant code = rawCode == Sheet::Aborted ? QVariant() : box->property("_plat_code");
        const int result
            = code.isValid() ? code.toInt() : (rawCode == Sheet::Aborted ? Sheet::Aborted : Sheet::Cancel);
        // Cleared before onEnd runs, so messageBox() is already null there and the destructor
        // leaves the finished box alone.
        m_box = nullptr;
        if (onEnd)
            onEnd(result);
        deleteLater();
    });
}

int Alert::runModal()
{
    QMessageBox* box = buildBox(nullptr);
    box->exec();
    // clickedButton() is null when no button ended the box, which gives Sheet::Cancel.
    const int code = codeOf(box->clickedButton());
    m_box = nullptr;
    box->deleteLater();
    return code;
}

void Alert::pressButton(int code)
{
    const int i = code - Sheet::FirstButton;
    // m_box must be tested: m_buttonWidgets keeps its old pointers after a box has ended.
    if (m_box && i >= 0 && i < m_buttonWidgets.size())
        m_buttonWidgets.at(i)->click();
}

} // namespace plat
