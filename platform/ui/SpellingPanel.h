// The spelling panel (Edit › Spelling and Grammar › Show Spelling and
// Grammar): the misspelt word found in the text view that last had the
// keyboard focus, guesses for it, and Change, Find Next, Ignore and Learn,
// with the language to check in. One panel for the program.
#pragma once

#include "platform/ui/Panel.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace plat {

class SpellingPanel : public Panel
{
    Q_OBJECT
public:
    static SpellingPanel& shared();

    // Shows the misspelt word with its guesses; none: the text has none.
    void showMisspelling(const std::optional<QString>& word);

    QLineEdit* wordField() const { return m_word; }
    QListWidget* guessList() const { return m_guesses; }
    QComboBox* languagePopUp() const { return m_language; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* findNextButton() const { return m_findNext; }
    QPushButton* ignoreButton() const { return m_ignore; }
    QPushButton* learnButton() const { return m_learn; }

private:
    SpellingPanel();
    void change();
    void findNext();
    void ignore();
    void learn();
    void languageChosen();

    QLineEdit* m_word;
    QListWidget* m_guesses;
    QComboBox* m_language;
    QLabel* m_status;
    QPushButton* m_change;
    QPushButton* m_findNext;
    QPushButton* m_ignore;
    QPushButton* m_learn;
};

} // namespace plat
