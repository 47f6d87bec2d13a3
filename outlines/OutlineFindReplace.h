// Find and replace over the outline titles: a literal text or a regular
// expression, a running counter in the replacement ("$[start,step]"), one
// replacement at a time or in every title at once, and batch indentation of
// the matching outlines. The popover's controls sit over the outline list;
// every change is undoable.
#pragma once

#include "document/PDFVarnelDocument.h"
#include "foundation/RegularExpressions.h"
#include "model/OutlineExtensions.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VRL_PDFOutlineView;

namespace VRL_OutlineFind {

// How titles are matched.
struct Query
{
    QString text;
    bool regex = false;
    bool ignoreCase = false;
};

// A compiled query; copies share it and may be used on any thread.
class Matcher
{
public:
    explicit Matcher(const Query& query);
    // False for an invalid pattern (errorString says why) and for an empty
    // text, which matches nothing.
    bool isValid() const;
    QString errorString() const { return m_error; }
    // timedOut, when given, is set to whether the pattern ran out of time on
    // the title (which then counts as not matching, or is kept as it is).
    bool matches(const QString& title, bool* timedOut = nullptr) const;
    // Every match in the title replaced (a pattern's replacement may name
    // its groups as $1, $2 ...); the title itself when nothing can be made.
    QString replaced(const QString& title, const QString& replacement, bool* timedOut = nullptr) const;

private:
    Query m_query;
    std::optional<TQRegularExpression> m_pattern;
    QString m_error;
};

// The running counter of a replacement: its first token "$[start,step]".
struct Counter
{
    bool on = false;
    qint64 value = 0;
    qint64 step = 0;
};
Counter counterIn(const QString& replacement);
// Every counter token of the replacement written as the value.
QString withCounterValue(const QString& replacement, qint64 value);

// The new titles of a Replace All over the titles in search order: a title
// for each outline that changes, none for the others. The counter numbers
// the changed titles in order. keepGoing(i) is asked before title i; false
// stops there (the rest stay unchanged). A title the pattern runs out of
// time on stops the whole run: no title changes, and timedOut (when given)
// is set to that title's index. Runs on any thread.
std::vector<std::optional<QString>> replaceAll(const std::vector<QString>& titles, const Matcher& matcher,
    const QString& replacement, const std::function<bool(size_t)>& keepGoing = {},
    std::optional<size_t>* timedOut = nullptr);

// The outlines below root in search order (an outline before its children).
std::vector<VRL_OutlinePtr> outlinesInOrder(const plat::PDFOutline& root);

} // namespace VRL_OutlineFind

class VRL_OutlineListFindReplaceController : public QWidget
{
    Q_OBJECT
public:
    enum FindStyle { Literal = 0, RegularExpression = 1 };
    enum IndentAction { IndentFollowingSiblings = 0, Indent = 1, Outdent = 2 };

    explicit VRL_OutlineListFindReplaceController(VRL_PDFOutlineView* list, QWidget* parent = nullptr);

    // One search forward or backward from the selected outline; true when
    // one was found (and selected). A pattern that runs out of time on a
    // title stops the search there, and the status says so.
    bool find(const QString& query, bool backwards);
    void findNext();
    void findPrevious();
    // The replacement in the selected outline (the first when none is).
    void replace();
    void replaceAndFind();
    // Replaces in every title in the background (one undo step); done runs
    // on the main thread when it has ended.
    void replaceAll(std::function<void()> done = {});
    bool isReplacingAll() const { return m_showProgress; }
    // Asks a Replace All under way to stop (as the window's Cancel does):
    // it then replaces nothing and says it was cancelled.
    void stopReplaceAll();
    // The chosen batch action on every matching outline from the selected one on.
    void applyIndentationAction();

    QString status() const;
    quint64 totalOutlines() const { return m_totalOutlines; }
    quint64 updateFrequency() const { return m_updateFrequency; }
    // How many progress lines a Replace All showed (for the tests).
    int progressUpdates() const { return m_progressUpdates; }

    // ---- the controls, for the tests
    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    QComboBox* findStyleMenu() const { return m_style; }
    QComboBox* indentActionMenu() const { return m_indentAction; }
    QCheckBox* ignoreCaseBox() const { return m_ignoreCase; }

signals:
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildInterface();
    void initUpdateFrequency();
    VRL_OutlineFind::Query query(const QString& text) const;
    // The matcher of the find field, or none after showing why.
    std::optional<VRL_OutlineFind::Matcher> matcherOrReport(const QString& text);
    VRL_OutlinePtr selectedOrFirst() const;
    void setStatus(const QString& status);
    bool replaceStep();
    void findAndReport(bool backwards);
    // Shows that the pattern ran out of time on the title (and beeps).
    void reportTimeOut(const QString& title, bool nothingReplaced = false);

    QPointer<VRL_PDFOutlineView> m_list;
    QPointer<PDFVarnelDocument> m_document;
    bool m_foundOutline = false;
    // The last find or replacement stopped: its pattern ran out of time.
    bool m_timedOut = false;
    bool m_showProgress = false;
    quint64 m_numberReplaced = 0;
    quint64 m_totalOutlines = 0;
    quint64 m_updateFrequency = 1;
    int m_progressUpdates = 0;

    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QComboBox* m_style = nullptr;
    QComboBox* m_indentAction = nullptr;
    QCheckBox* m_ignoreCase = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_replaceAllButton = nullptr;
};
