/*
 * Checks single controls by driving them much as a user would, with key presses, clicks and steps,
 * and reading back text, values and emitted signals. TenthsFormatter supplies FormattedLineEdit
 * with its three hooks: showing a value, parsing on commit and filtering while typing. menuTexts
 * flattens a menu into strings so that its order can be compared. Within a test, later
 * expectations build on the earlier steps, as with the recent searches or the count of commits.
 */
#include "platform/ui/FormattedLineEdit.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/PathBar.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/UndolessLineEdit.h"

#include "UiTestPrinters.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace plat;

namespace {

QStringList menuTexts(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

// Whole numbers in tenths: "1.5" is 15; letters are refused while typing.
class TenthsFormatter : public Formatter
{
public:
    QString stringForValue(const QVariant& v) const override
    {
        // Dividing by 10.0 keeps the fraction, which an integer division would drop: 15 gives 1.5.
        // An invalid value, as before anything is set, gives two dashes.
        return v.isValid() ? QString::number(v.toInt() / 10.0, 'f', 1) : QStringLiteral("--");
    }
    // Parses and rounds to the nearest tenth: 2.25 gives 22.5, stored as 23, which is shown as
    // 2.3. On failure it returns false with a message and leaves the value alone. Both pointers
    // must be valid, as they are written directly.
    bool valueForString(const QString& text, QVariant* value, QString* error) const override
    {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok || d < 0) {
            *error = QStringLiteral("Enter a positive number.");
            return false;
        }
        *value = int(qRound(d * 10));
        return true;
    }
    // Looks at characters alone, so unfinished input such as a lone minus or an empty text passes
    // while typing. Whether the whole is a number, and not negative, is decided in valueForString.
    bool isPartialStringValid(const QString& partial, QString*, QString*) const override
    {
        for (QChar c : partial) {
            if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-'))
                return false;
        }
        return true;
    }
};

} // namespace

TEST(SearchField, ReturnRecordsRecentSearchesMostRecentFirst)
{
    SearchField field;
    field.setMaximumRecents(3);
    field.setSendsWholeSearchString(true);
    QStringList sent;
    QObject::connect(&field, &SearchField::searchRequested, [&](const QString& t) { sent << t; });
    // With room for three, the list runs alpha; beta, alpha; alpha, beta; gamma, alpha, beta;
    // delta, gamma, alpha. A repeat moves to the front instead of appearing twice, and beta falls
    // off the end.
    for (const char* s : { "alpha", "beta", "alpha", "gamma", "delta" }) {
        field.setText(s);
        QTest::keyClick(&field, Qt::Key_Return);
    }
    EXPECT_EQ(sent, (QStringList { "alpha", "beta", "alpha", "gamma", "delta" }));
    EXPECT_EQ(field.recentSearches(), (QStringList { "delta", "gamma", "alpha" }));
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(sent.last(), "");

    // Typing sends at once when asked to, and records nothing.
    field.setSendsWholeSearchString(false);
    field.setSendsSearchStringImmediately(true);
    QTest::keyClicks(&field, "ab");
    EXPECT_EQ(sent.mid(sent.size() - 2), (QStringList { "a", "ab" }));
    EXPECT_EQ(field.recentSearches().size(), 3);
}

TEST(SearchField, MenuTemplateExpandsRecentsAndHidesWhatDoesNotApply)
{
    QMenu tmpl;
    QAction* pages = tmpl.addAction("Find on pages");
    tmpl.addSeparator();
    // Tags tell the field what an item is for; an empty title makes a separator, which can carry a
    // tag too and so come and go with the recents.
    auto tagged = [&](const QString& title, int tag) {
        QAction* a = title.isEmpty() ? tmpl.addSeparator() : tmpl.addAction(title);
        MenuItemState::setTag(a, tag);
    };
    tagged("Recent Searches", SearchField::RecentsTitleTag);
    tagged("No recent searches", SearchField::NoRecentsTag);
    tagged("Recents", SearchField::RecentsTag);
    tagged("", SearchField::RecentsTitleTag);
    tagged("Clear", SearchField::ClearRecentsTag);

    SearchField field;
    field.setSearchMenuTemplate(&tmpl);
    EXPECT_EQ(menuTexts(field.searchMenu()), (QStringList { "Find on pages", "---", "No recent searches" }));
    EXPECT_EQ(field.searchMenu()->actions().first(), pages); // the template's own item

    field.setRecentSearches({ "one", "two" });
    QMenu* m = field.searchMenu();
    // The item tagged RecentsTag is replaced by one entry per search, and its own title does not
    // appear. The tagged separator shows up together with the recents.
    EXPECT_EQ(menuTexts(m),
        (QStringList { "Find on pages", "---", "Recent Searches", "one", "two", "---", "Clear" }));
    QString searched;
    QObject::connect(&field, &SearchField::searchRequested, [&](const QString& t) { searched = t; });
    // Index 4 follows from the list above, counting separators. Choosing it fills the field, sends
    // the search and moves "two" to the front.
    m->actions().at(4)->trigger(); // "two"
    EXPECT_EQ(field.text(), "two");
    EXPECT_EQ(searched, "two");
    EXPECT_EQ(field.recentSearches(), (QStringList { "two", "one" }));
    field.searchMenu()->actions().last()->trigger(); // Clear
    EXPECT_TRUE(field.recentSearches().isEmpty());
}

TEST(Stepper, StepsWrapAndKeepSpecialCoordinateValues)
{
    Stepper s;
    EXPECT_TRUE(s.valueWraps());
    s.setRange(-1, 99999);
    s.setValue(0);
    QList<double> stepped;
    QObject::connect(&s, &Stepper::stepped, [&](double v) { stepped << v; });
    s.stepDown(); // to -1: no clamping to 0
    EXPECT_EQ(s.value(), -1);
    s.stepDown(); // wraps to the top
    EXPECT_EQ(s.value(), 99999);
    s.downButton()->click();
    EXPECT_EQ(s.value(), 99998);
    EXPECT_EQ(stepped, (QList<double> { -1, 99999, 99998 }));

    s.setValueWraps(false);
    s.setValue(99999);
    s.stepUp();
    EXPECT_EQ(s.value(), 99999);
    s.setValue(1e9); // programmatic values are clamped
    EXPECT_EQ(s.value(), 99999);

    struct Case
    {
        double value, coordinate;
    };
    // 99999 stands for coordinate 0, while 99998 and -1 both mean unspecified; 42 and 0 pass
    // through unchanged. The streamed value names the failing case.
    for (const Case& c : { Case { 99999, 0 }, Case { 99998, Stepper::UnspecifiedValue },
             Case { -1, Stepper::UnspecifiedValue }, Case { 42, 42 }, Case { 0, 0 } })
        EXPECT_EQ(Stepper::coordinateForValue(c.value), c.coordinate) << c.value;
}

TEST(FormattedLineEdit, ParsesOnCommitRefusesBadTextAndChecksTyping)
{
    FormattedLineEdit edit;
    edit.setFormatter(std::make_shared<TenthsFormatter>());
    EXPECT_EQ(edit.text(), "--");
    edit.setValue(15);
    EXPECT_EQ(edit.text(), "1.5");

    QList<QVariant> committed;
    QStringList errors;
    QObject::connect(&edit, &FormattedLineEdit::valueCommitted, [&](const QVariant& v) { committed << v; });
    QObject::connect(
        &edit, &FormattedLineEdit::invalidInput, [&](const QString&, const QString& e) { errors << e; });

    edit.selectAll();
    QTest::keyClicks(&edit, "2x.25"); // the letter is refused while typing
    EXPECT_EQ(edit.text(), "2.25");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(committed, QList<QVariant> { 23 });
    EXPECT_EQ(edit.text(), "2.3");

    // The minus and the digit pass the check while typing, so the refusal comes at commit: the
    // error is reported once and the last good value and text return.
    edit.selectAll();
    QTest::keyClicks(&edit, "-3");
    EXPECT_FALSE(edit.commit());
    EXPECT_EQ(errors, QStringList { "Enter a positive number." });
    EXPECT_EQ(edit.value(), 23);
    EXPECT_EQ(edit.text(), "2.3");

    // Committing untouched text keeps the value exactly.
    edit.setValue(14);
    EXPECT_TRUE(edit.commit());
    // Still the one from 2.25: neither setValue nor committing an unedited text emits
    // valueCommitted.
    EXPECT_EQ(committed.size(), 1);
}

TEST(UndolessLineEdit, KeepsNoUndoHistoryAndLeavesUndoKeysToTheWindow)
{
    QWidget window;
    auto* edit = new UndolessLineEdit(&window);
    int windowUndos = 0;
    auto* undo = new QAction(&window);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WindowShortcut);
    window.addAction(undo);
    QObject::connect(undo, &QAction::triggered, [&] { ++windowUndos; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_FALSE(edit->isUndoAvailable());
    QTest::keySequence(&window, QKeySequence::Undo);
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_EQ(windowUndos, 1);

    // A plain line edit would have undone the typing.
    auto* plain = new QLineEdit(&window);
    plain->setFocus();
    QTest::keyClicks(plain, "abc");
    EXPECT_TRUE(plain->isUndoAvailable());
}

TEST(PathBar, ComponentsFromLocationsAndEditing)
{
    PathBar bar;
    bar.setUrl(QUrl::fromLocalFile("/home/user/Docs/file.pdf"));
    QStringList titles;
    for (const auto& c : bar.components())
        titles << c.title;
    EXPECT_EQ(titles, (QStringList { "/", "home", "user", "Docs", "file.pdf" }));
    // Each component's location is the path up to and including it, so the fourth ends at Docs.
    EXPECT_EQ(bar.components().at(3).url, QUrl::fromLocalFile("/home/user/Docs"));

    bar.setUrl(QUrl("https://example.org/a/b?q=1"));
    ASSERT_EQ(bar.count(), 3);
    EXPECT_EQ(bar.components().at(0).title, "example.org");
    EXPECT_EQ(bar.components().at(2).url, QUrl("https://example.org/a/b"));

    bar.setComponents({});
    bar.addItem("Bookmarks");
    bar.addItem("Folder");
    // Bookmarks, Folder becomes Top, Bookmarks, Folder; removing the last then leaves Top,
    // Bookmarks.
    bar.insertItem("Top", 0);
    bar.removeLastItem();
    bar.removeItem(7); // out of range: nothing
    titles.clear();
    for (const auto& c : bar.components())
        titles << c.title;
    EXPECT_EQ(titles, (QStringList { "Top", "Bookmarks" }));

    bar.resize(bar.sizeHint());
    bar.show();
    QSignalSpy clicked(&bar, &PathBar::clicked);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.componentRect(1).center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(bar.clickedIndex(), 1);
    EXPECT_EQ(bar.clickedComponent().title, "Bookmarks");
}

TEST(Spinner, AnimatesOnlyWhileStarted)
{
    Spinner s;
    s.setFrameInterval(5);
    QSignalSpy changed(&s, &Spinner::animatingChanged);
    s.startAnimation();
    // A second start must change nothing: the spy ends at 2, one signal for starting and one for
    // stopping.
    s.startAnimation();
    EXPECT_TRUE(s.isAnimating());
    const int f0 = s.frame();
    QTRY_VERIFY_WITH_TIMEOUT(s.frame() != f0, 2000);
    s.stopAnimation();
    const int f1 = s.frame();
    // Gives a leftover timer event the chance to run, which would move the frame if stopping had
    // not taken hold.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.frame(), f1);
    EXPECT_EQ(changed.count(), 2);
}
