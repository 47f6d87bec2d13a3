// What a link made from selected text points to: addresses found in the
// text, the "http://" and "mailto:" prefixes, and the placeholders a new link
// carries until the user sets its target. Placeholders are reserved example
// addresses and relative file names, never a real address or a path of the
// user's own.
#pragma once

#include <QString>
#include <QUrl>

namespace VRL_LinkAddresses {

QUrl placeholderWebAddress();
QUrl placeholderMailAddress();
// The file a new file link opens.
QUrl placeholderFileAddress();
// The PDF a new link to another PDF opens.
QUrl placeholderPDFFile();

// A mail address found in the text, else a web address found in it; empty
// when neither (and for empty text).
QString extractURLFromString(const QString& text);

// The address of a link made from selected text, or a message saying why
// the text makes none.
struct Result
{
    QUrl url;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
// The address found in the text (or the whole text when it looks like an
// address), with "http://" in front when it has no scheme; the placeholder
// when the text holds no address. Empty text, or text taken whole that makes
// no valid address (spaces...), gives a message.
Result webAddressFromText(const QString& text);
// The mail address found in the text as a "mailto:" address; the
// placeholder when the text holds none; empty text gives a message.
Result mailAddressFromText(const QString& text);

// The link the default link command makes from selected text.
enum class DefaultKind { Mail, Web, Internal };
DefaultKind defaultKindForText(const QString& text);

} // namespace VRL_LinkAddresses
