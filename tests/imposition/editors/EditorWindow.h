// The imposition sheets' window tests: a document window of the program
// (with its menu bar, from the application delegate), the Tools menu items
// chosen as the user does, and the sheets' controls by name.
#pragma once

#include "imposition/editors/ImpositionEditors.h"

#include "document/DocumentWindow.h"
#include "platform/testing/EventPump.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/SavePanel.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

namespace imposition_test {

// Chooses Tools > `item` in the window's menu bar and answers the sheet it opened.
template <class Sheet> Sheet* chooseFromTools(const varnel::test::CanvasWindow& window, const QString& item)
{
    QMenu* tools = plat::MenuBuilder::findMenu(window.window->windowMenuBar(), { QStringLiteral("Tools") });
    EXPECT_TRUE(tools);
    QAction* action = tools ? plat::MenuBuilder::findItem(tools, item) : nullptr;
    EXPECT_TRUE(action) << item.toStdString();
    if (!action)
        return nullptr;
    emit tools->aboutToShow();
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    Sheet* sheet = nullptr;
    plat::EventPump::until([&] {
        sheet = qobject_cast<Sheet*>(VRL_ImpositionEditors::editor(window.window->window()));
        return sheet && sheet->isVisible();
    });
    return sheet;
}

// The save panel the sheet's Export… button showed, once it is on screen.
inline plat::SavePanel* shownSavePanel(QWidget* sheet)
{
    plat::SavePanel* panel = nullptr;
    plat::EventPump::until([&] {
        for (auto* p : sheet->findChildren<plat::SavePanel*>())
            if (p->dialog() && p->dialog()->isVisible())
                panel = p;
        return panel != nullptr;
    });
    return panel;
}

template <class W> W* control(QWidget* sheet, const char* name)
{
    W* w = sheet->findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

} // namespace imposition_test
