// Spelling on a 5,000-word text, as a text box edited in place checks it (a
// text view with the text services, as the in-place editor has them):
//  - typing: keys typed at the end of the text (one paragraph, the worst
//    case: its whole line is checked again at each key) and in the middle
//    of a text of 100 paragraphs, with spelling checked while typing; the
//    time of each key (median and slowest), target under 16 ms;
//  - Check Document Now over the whole text (no misspelt word after the
//    insertion point, so the walk covers every word), target under 200 ms;
//  - the same words, in lines of ten, listed by a checker opened fresh
//    (dictionary loading included) against the hunspell command
//    (`hunspell -d en_US -l`) on the same lines, run as a process (it is
//    far slower on one long line);
//  - typing with spelling off, for what checking adds.
// Words come from the en_US dictionary, every 40th misspelt.
//
//   build/bench/bench_spelling            (scripts/build.sh --bench)
#include "platform/text/SpellChecker.h"
#include "platform/ui/TextEditingServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A text view with the text services, as the in-place editor has them.
class Editor : public QTextEdit
{
public:
    Editor()
        : services(new plat::TextEditingServices(this))
    {
    }
    plat::TextEditingServices* services;
};

QStringList dictionaryWords()
{
    QFile file(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    QStringList words;
    if (!file.open(QIODevice::ReadOnly))
        return words;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray word = line.split('/').constFirst().trimmed();
        if (word.size() >= 3
            && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            words << QString::fromLatin1(word);
    }
    return words;
}

QStringList textWords(int count)
{
    const QStringList words = dictionaryWords();
    QRandomGenerator random(80);
    QStringList out;
    for (int i = 0; i < count && !words.isEmpty(); ++i) {
        QString w = words.at(int(random.bounded(quint32(words.size()))));
        if (i % 40 == 39 && w.size() > 3)
            std::swap(w[1], w[2]);
        out << w;
    }
    return out;
}

struct KeyTimes
{
    double median = 0, slowest = 0;
};

KeyTimes typeKeys(Editor& editor, int keys)
{
    std::vector<double> times;
    const QString letters = QStringLiteral("the quick brown fox jumps over lazy dogs ");
    for (int i = 0; i < keys; ++i) {
        const QChar c = letters.at(i % letters.size());
        QKeyEvent press(QEvent::KeyPress, c == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
        QKeyEvent release(
            QEvent::KeyRelease, c == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(&editor, &press);
        QApplication::sendEvent(&editor, &release);
        // The key's layout and drawing, as the event loop does them.
        QApplication::processEvents();
        editor.viewport()->repaint();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2], times.back() };
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const QStringList words = textWords(5000);
    if (words.size() < 5000) {
        std::fprintf(stderr, "the en_US dictionary is needed (scripts/install-deps.sh)\n");
        return 1;
    }
    plat::SpellChecker::shared().setLanguage(QStringLiteral("en_US"));
    plat::TextEditingServices::setOn(plat::TextEditingServices::Setting::ContinuousSpellChecking, true);

    // The same words listed by a checker opened fresh, and by hunspell.
    const QString oneLine = words.join(u' ');
    QStringList lines;
    for (int i = 0; i < words.size(); i += 10)
        lines << words.mid(i, 10).join(u' ');
    const QString tenPerLine = lines.join(u'\n') + u'\n';
    QElapsedTimer t;
    t.start();
    plat::SpellChecker fresh(plat::SpellChecker::standardDictionaryFolders(), QString());
    const auto ours = fresh.misspelledRanges(tenPerLine, 0, QStringLiteral("en_US"));
    const double oursMs = double(t.nsecsElapsed()) / 1e6;
    QTemporaryDir dir;
    const QString wordsFile = dir.filePath(QStringLiteral("words.txt"));
    QFile out(wordsFile);
    out.open(QIODevice::WriteOnly);
    out.write(tenPerLine.toUtf8());
    out.close();
    QProcess peer;
    t.start();
    peer.start(QStringLiteral("hunspell"),
        { QStringLiteral("-d"), QStringLiteral("en_US"), QStringLiteral("-l"), wordsFile });
    const bool peerRan = peer.waitForFinished(60000) && peer.exitStatus() == QProcess::NormalExit;
    const double peerMs = double(t.nsecsElapsed()) / 1e6;
    const auto peerWords = peer.readAllStandardOutput().trimmed().split('\n');

    auto* editor = new Editor;
    editor->setGeometry(0, 0, 600, 800);
    editor->show();

    // One paragraph of 5,000 words, typed at its end: without spelling,
    // then with it.
    const auto typeAtEndOfOneParagraph = [&] {
        auto* doc = new QTextDocument(editor);
        doc->setPlainText(oneLine);
        editor->setDocument(doc);
        editor->services->documentChanged();
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QApplication::processEvents();
        return typeKeys(*editor, 300);
    };
    plat::TextEditingServices::setOn(plat::TextEditingServices::Setting::ContinuousSpellChecking, false);
    const KeyTimes onePlain = typeAtEndOfOneParagraph();
    plat::TextEditingServices::setOn(plat::TextEditingServices::Setting::ContinuousSpellChecking, true);
    const KeyTimes onePara = typeAtEndOfOneParagraph();

    // 100 paragraphs of 50 words, typed in the middle.
    QStringList paragraphs;
    for (int i = 0; i < 100; ++i)
        paragraphs << words.mid(i * 50, 50).join(u' ');
    auto* doc2 = new QTextDocument(editor);
    doc2->setPlainText(paragraphs.join(u'\n'));
    editor->setDocument(doc2);
    editor->services->documentChanged();
    QTextCursor middle(doc2->findBlockByNumber(50));
    middle.movePosition(QTextCursor::EndOfBlock);
    editor->setTextCursor(middle);
    QApplication::processEvents();
    const KeyTimes manyParas = typeKeys(*editor, 300);

    // Check Document Now over the words without their misspellings, from
    // the end: the walk covers every word and finds none.
    QStringList right = words;
    for (QString& w : right)
        if (!plat::SpellChecker::shared().isCorrect(w))
            w = QStringLiteral("word");
    auto* doc3 = new QTextDocument(editor);
    doc3->setPlainText(right.join(u' '));
    editor->setDocument(doc3);
    editor->services->documentChanged();
    plat::TextEditingServices* services = editor->services;
    std::vector<double> checks;
    for (int i = 0; i < 5; ++i) {
        editor->moveCursor(QTextCursor::End);
        t.start();
        services->checkSpelling();
        checks.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(checks.begin(), checks.end());

    std::printf("spelling on 5,000 words (en_US, %lld misspelt)\n", static_cast<long long>(ours.size()));
    std::printf("  typing, one paragraph:    median %.2f ms, slowest %.2f ms per key (target < 16); "
                "spelling off: median %.2f ms, slowest %.2f ms\n",
        onePara.median, onePara.slowest, onePlain.median, onePlain.slowest);
    std::printf("  typing, 100 paragraphs:   median %.2f ms, slowest %.2f ms per key (target < 16)\n",
        manyParas.median, manyParas.slowest);
    std::printf("  Check Document Now, every word checked: median %.2f ms, slowest %.2f ms (target < 200)\n",
        checks[checks.size() / 2], checks.back());
    if (peerRan)
        std::printf("  listing misspelt words, dictionary loaded fresh: %.1f ms (%lld words); "
                    "hunspell -l: %.1f ms (%lld words); ratio %.2f\n",
            oursMs, static_cast<long long>(ours.size()), peerMs, static_cast<long long>(peerWords.size()),
            oursMs / peerMs);
    else
        std::printf("  listing misspelt words, dictionary loaded fresh: %.1f ms; hunspell not run\n", oursMs);
    delete editor;
    return 0;
}
