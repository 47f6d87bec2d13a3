// What a recognition run tells the user of the pages that gave it no text.
#pragma once

#include <QString>
#include <QStringList>

namespace VRL_OCRRunReport {

// The sentences naming the pages (by number) whose recognised words all lay
// on text they already have, and those where nothing was recognised; empty
// when both lists are.
QString noTextNote(const QStringList& alreadyText, const QStringList& nothingRecognised);

// The title of the alert that gives that note after a run.
QString noTextTitle();

} // namespace VRL_OCRRunReport
