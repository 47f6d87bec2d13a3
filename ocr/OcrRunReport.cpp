/*
 * Builds the alert text for pages that gave no new text, with separate singular and plural
 * sentences so that each can be translated whole.
 */
#include "ocr/OcrRunReport.h"

#include "platform/l10n/Strings.h"

namespace VRL_OCRRunReport {

namespace {

QString tr(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

} // namespace

// Already-text pages come first. With {"3"} and {"5", "7"} the note has a singular sentence for
// page 3, a space, then a plural one for pages "5, 7".
QString noTextNote(const QStringList& alreadyText, const QStringList& nothingRecognised)
{
    const QString separator = QStringLiteral(", ");
    QStringList sentences;
    if (alreadyText.size() == 1)
        sentences << tr("Page %1 already has its text: it was not recognised again, and the page was left "
                        "as it was.")
                         .arg(alreadyText.first());
    else if (!alreadyText.isEmpty())
        sentences << tr("Pages %1 already have their text: it was not recognised again, and the pages were "
                        "left as they were.")
                         .arg(alreadyText.join(separator));
    if (nothingRecognised.size() == 1)
        sentences
            << tr("No text was recognised on page %1; it was left as it was.").arg(nothingRecognised.first());
    else if (!nothingRecognised.isEmpty())
        sentences << tr("No text was recognised on pages %1; they were left as they were.")
                         .arg(nothingRecognised.join(separator));
    // An empty list adds no sentence, so no stray space is left.
    return sentences.join(QLatin1Char(' '));
}

QString noTextTitle()
{
    return tr("Some pages gave no new text.");
}

} // namespace VRL_OCRRunReport
