// The imposition sheets' window tests: a document window of the program
// (with its menu bar, from the application delegate), the Tools menu items
// chosen as the user does, and the sheets' controls by name.
#pragma once

#include "imposition/editors/ImpositionEditors.h"

#include "document/DocumentWindow.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/SavePanel.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace imposition_test {

// Writes `name` into dir with `pages` upright pages reading "Page 1", "Page 2"
// ... and opens it in a document window (false when either fails).
inline varnel::test::CanvasWindow openPages(const QTemporaryDir& dir, const QString& name, int pages)
{
    QStringList texts;
    for (int i = 1; i <= pages; ++i)
        texts << QStringLiteral("Page %1").arg(i);
    const QString path = dir.filePath(name);
    if (!plat::testing::writeFile(path, plat::testing::makePdf(texts, QSizeF(300, 400))))
        return {};
    return varnel::test::openCanvasWindow(path);
}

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
