/*
 * Builds the spelling panel and connects its controls to the active TextEditingServices and the
 * shared SpellChecker. Change, Ignore and Learn each act on the selected word, then look for the
 * next misspelling and pass it to showMisspelling(), so one click handles a word and moves on. The
 * active services are looked up anew at each click, and without any the buttons do nothing.
 */
#include "platform/ui/SpellingPanel.h"

#include "platform/l10n/Strings.h"
#include "platform/text/SpellChecker.h"
#include "platform/ui/TextEditingServices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace plat {

namespace {
QString panelText(const char* text)
{
    return plat::tr(kDefaultStringsTable, text);
}
} // namespace

SpellingPanel& SpellingPanel::shared()
{
    // Made on first use and never deleted here, so no widget is destroyed by static cleanup after
    // the application object is gone.
    static SpellingPanel* panel = new SpellingPanel;
    return *panel;
}

SpellingPanel::SpellingPanel()
{
    setWindowTitle(panelText("Spelling and Grammar"));
    setFloatingPanel(true);
    setHidesOnDeactivate(true);
    m_status = new QLabel(this);
    m_word = new QLineEdit(this);
    m_guesses = new QListWidget(this);
    m_language = new QComboBox(this);
    m_change = new QPushButton(panelText("Change"), this);
    m_findNext = new QPushButton(panelText("Find Next"), this);
    m_ignore = new QPushButton(panelText("Ignore"), this);
    m_learn = new QPushButton(panelText("Learn"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_status, 0, 0, 1, 2);
    grid->addWidget(m_word, 1, 0);
    grid->addWidget(m_change, 1, 1);
    // The list spans rows 2 to 5 beside the three buttons; the stretch on row 5 takes spare height
    // so the buttons stay together at the top.
    grid->addWidget(m_guesses, 2, 0, 4, 1);
    grid->addWidget(m_findNext, 2, 1);
    grid->addWidget(m_ignore, 3, 1);
    grid->addWidget(m_learn, 4, 1);
    grid->setRowStretch(5, 1);
    grid->addWidget(m_language, 6, 0, 1, 2);

    SpellChecker& checker = SpellChecker::shared();
    // Filled and set before currentTextChanged is connected below, so the starting language
    // doesn't trigger languageChosen().
    m_language->addItems(checker.availableLanguages());
    m_language->setCurrentText(checker.language());

    connect(m_change, &QPushButton::clicked, this, &SpellingPanel::change);
    connect(m_findNext, &QPushButton::clicked, this, &SpellingPanel::findNext);
    connect(m_ignore, &QPushButton::clicked, this, &SpellingPanel::ignore);
    connect(m_learn, &QPushButton::clicked, this, &SpellingPanel::learn);
    connect(m_word, &QLineEdit::returnPressed, this, &SpellingPanel::change);
    // Clearing the list reports an empty text, which is skipped so it doesn't blank the word
    // field.
    connect(m_guesses, &QListWidget::currentTextChanged, m_word, [this](const QString& guess) {
        if (!guess.isEmpty())
            m_word->setText(guess);
    });
    // The first click of the pair has already copied the guess into the word field, which is where
    // change() reads it.
    connect(m_guesses, &QListWidget::itemDoubleClicked, this, &SpellingPanel::change);
    connect(m_language, &QComboBox::currentTextChanged, this, &SpellingPanel::languageChosen);
    resize(360, 280);
}

void SpellingPanel::showMisspelling(const std::optional<QString>& word)
{
    m_guesses->clear();
    const bool found = word.has_value();
    // Find Next stays enabled, so the search can be repeated after the text has changed.
    m_change->setEnabled(found);
    m_ignore->setEnabled(found);
    m_learn->setEnabled(found);
    if (!found) {
        m_word->clear();
        m_status->setText(panelText("No misspelled words were found."));
        return;
    }
    m_word->setText(*word);
    m_status->setText(panelText("Not in the dictionary:") + u' ' + *word);
    const QStringList guesses = SpellChecker::shared().guesses(*word);
    m_guesses->addItems(guesses);
    // Without item flags the line is disabled and can't be picked as a replacement.
    if (guesses.isEmpty())
        (new QListWidgetItem(panelText("(No Guesses Found)"), m_guesses))->setFlags(Qt::NoItemFlags);
}

void SpellingPanel::change()
{
    if (TextEditingServices* services = TextEditingServices::active()) {
        // Uses the field as it stands, whether typed by hand or copied from a guess.
        services->changeSelectedWord(m_word->text());
        showMisspelling(services->findNextMisspelling());
    }
}

void SpellingPanel::findNext()
{
    if (TextEditingServices* services = TextEditingServices::active())
        showMisspelling(services->findNextMisspelling());
}

void SpellingPanel::ignore()
{
    if (TextEditingServices* services = TextEditingServices::active()) {
        services->ignoreSelectedWord();
        showMisspelling(services->findNextMisspelling());
    }
}

void SpellingPanel::learn()
{
    if (TextEditingServices* services = TextEditingServices::active()) {
        services->learnSelectedWord();
        showMisspelling(services->findNextMisspelling());
    }
}

void SpellingPanel::languageChosen()
{
    // The language is set even when no text is active. A hidden panel still has the text
    // rechecked, but no search for the next word is made.
    SpellChecker::shared().setLanguage(m_language->currentText());
    if (TextEditingServices* services = TextEditingServices::active()) {
        services->recheck();
        if (isVisible())
            showMisspelling(services->findNextMisspelling());
    }
}

} // namespace plat
