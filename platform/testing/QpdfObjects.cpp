/*
 * Reads PDF files back through the external qpdf tool, so that tests can check written annotations
 * and destinations with a parser other than the program's own. Each query runs qpdf afresh, takes
 * its JSON object table and follows references by looking up "obj:N G R" keys. Page numbers in the
 * results come from walking the page tree, not from object numbers. When qpdf is missing or gives
 * no usable output, the table is empty and so are the results. One function builds a document with
 * many kinds of destination to feed such queries.
 */
#include "platform/testing/QpdfObjects.h"

#include "platform/testing/TestFiles.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

namespace plat::testing {

namespace {

// The objects of "qpdf --json=2", keyed "obj:N G R"; empty on failure.
QJsonObject qpdfObjects(const QString& path)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return {};
    QProcess p;
    p.start(qpdf, { QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), path });
    // A qpdf that did not start also ends up here; a hung one is killed after two minutes.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    const QJsonArray parts
        = QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("qpdf").toArray();
    // The "qpdf" array holds a header first and the object table second. After unreadable output
    // at(1) is undefined, which becomes an empty object.
    return parts.at(1).toObject();
}

// The number at the start of a reference: "12 0 R" gives 12. Text without one gives 0, which is no
// object's number, so lookups with it find nothing.
int objectNumber(const QString& reference)
{
    return reference.section(QLatin1Char(' '), 0, 0).toInt();
}

} // namespace

namespace {

// An object's value; references are followed (once).
QJsonValue resolved(const QJsonObject& objects, const QJsonValue& v)
{
    const QString s = v.toString();
    if (v.isString() && s.endsWith(QLatin1String(" R")))
        return objects.value(QStringLiteral("obj:") + s).toObject().value("value");
    return v;
}

// The page dictionaries' object numbers in page tree order.
QList<int> pageObjects(const QJsonObject& objects)
{
    // Looks up generation 0 only. An unknown number gives an empty dictionary, which ends a walk
    // quietly.
    const auto value = [&](int number) {
        return objects.value(QStringLiteral("obj:%1 0 R").arg(number)).toObject().value("value").toObject();
    };
    // The page tree from the catalog, in order.
    int root = -1;
    // The catalog is found by its /Type; mid(4) cuts "obj:" from the key, leaving "1 0 R" for
    // objectNumber().
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it.value().toObject().value("value").toObject().value("/Type").toString()
            == QLatin1String("/Catalog"))
            root = objectNumber(it.key().mid(4));
    QList<int> pages;
    std::function<void(int, int)> walk = [&](int node, int depth) {
        const QJsonObject dict = value(node);
        // Keeps a page tree that loops back on itself from recursing without end.
        if (depth > 64)
            return;
        if (dict.value("/Type").toString() == QLatin1String("/Page")) {
            pages.append(node);
            return;
        }
        for (const QJsonValue kid : dict.value("/Kids").toArray())
            walk(objectNumber(kid.toString()), depth + 1);
    };
    if (root > 0)
        walk(objectNumber(value(root).value("/Pages").toString()), 0);
    return pages;
}

// The page's /Annots entries, the array being an object of its own or not.
QJsonArray annotsOf(const QJsonObject& objects, int page)
{
    const QJsonObject dict
        = objects.value(QStringLiteral("obj:%1 0 R").arg(page)).toObject().value("value").toObject();
    return resolved(objects, dict.value("/Annots")).toArray();
}

} // namespace

// One list per page, in page order, of the object numbers in its /Annots. An annotation written
// directly into the array has no number and shows as -1, so positions still match the array.
QList<QList<int>> qpdfPageAnnots(const QString& path)
{
    const QJsonObject objects = qpdfObjects(path);
    QList<QList<int>> pages;
    for (int page : pageObjects(objects)) {
        QList<int> entries;
        for (const QJsonValue entry : annotsOf(objects, page))
            entries.append(entry.isString() ? objectNumber(entry.toString()) : -1);
        pages.append(entries);
    }
    return pages;
}

// Describes outline items first, parents before their children, then the link annotations page by
// page. A line reads "Title: page view arguments", or "link N: ..." for a link on page N.
QStringList qpdfDestinations(const QString& path)
{
    const QJsonObject objects = qpdfObjects(path);
    const QList<int> pages = pageObjects(objects);
    QJsonObject catalog;
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it.value().toObject().value("value").toObject().value("/Type").toString()
            == QLatin1String("/Catalog"))
            catalog = it.value().toObject().value("value").toObject();
    // Named destinations: the old /Dests dictionary (names) and the name
    // tree (strings); keys without their "/" or "u:" mark.
    QHash<QString, QJsonValue> named;
    const QJsonObject dests = resolved(objects, catalog.value("/Dests")).toObject();
    for (auto it = dests.begin(); it != dests.end(); ++it)
        named.insert(it.key().mid(1), it.value());
    std::function<void(const QJsonObject&, int)> tree = [&](const QJsonObject& node, int depth) {
        // Guards against a name tree whose kids lead back to it.
        if (depth > 32)
            return;
        const QJsonArray names = resolved(objects, node.value("/Names")).toArray();
        // Names and destinations alternate in the array, so the step is 2 and a last name without
        // a partner is skipped.
        for (qsizetype i = 0; i + 1 < names.size(); i += 2)
            named.insert(names.at(i).toString().mid(2), names.at(i + 1));
        for (const QJsonValue kid : resolved(objects, node.value("/Kids")).toArray())
            tree(resolved(objects, kid).toObject(), depth + 1);
    };
    tree(resolved(objects, resolved(objects, catalog.value("/Names")).toObject().value("/Dests")).toObject(),
        0);
    // Turns the destination of an outline item or link into text. With pages 3, 4 and 5, "[4 0 R
    // /FitH 300]" becomes "2 /FitH 300", and "[0 /FitH 700]" of another file becomes "file 1 /FitH
    // 700". A page outside the tree shows as 0, because indexOf() gives -1.
    const auto target = [&](const QJsonObject& item) {
        QJsonValue dest = item.value("/Dest");
        // An item's own /Dest wins; the action's /D is read only when there is none.
        if (dest.isUndefined())
            dest = resolved(objects, item.value("/A")).toObject().value("/D");
        dest = resolved(objects, dest);
        // A place another file names is that file's to find.
        const bool remote = resolved(objects, item.value("/A")).toObject().value("/S").toString()
            == QLatin1String("/GoToR");
        // A name starts with "/" and a string with "u:", hence the cut of 1 or 2 characters. This
        // must return before the lookup below, which knows only this file's names.
        if (remote && dest.isString())
            return QStringLiteral("file ") + dest.toString().mid(dest.toString().startsWith('/') ? 1 : 2);
        if (dest.isString())
            dest = resolved(
                objects, named.value(dest.toString().mid(dest.toString().startsWith('/') ? 1 : 2)));
        // A named destination may be a dictionary that holds the array under /D.
        if (dest.isObject())
            dest = resolved(objects, dest.toObject().value("/D"));
        const QJsonArray array = dest.toArray();
        // A name that was not found, or an item without a destination, ends here as "-".
        if (array.isEmpty())
            return QStringLiteral("-");
        // A page of another file is its number there from 1 after "file".
        QStringList parts { array.at(0).isDouble()
                ? QStringLiteral("file %1").arg(array.at(0).toInt() + 1)
                : QString::number(pages.indexOf(objectNumber(array.at(0).toString())) + 1) };
        for (qsizetype i = 1; i < array.size(); ++i) {
            const QJsonValue v = array.at(i);
            // A null argument is kept as the word "null", so it stays distinct from 0.
            parts << (v.isDouble() ? QString::number(v.toDouble()) : v.isNull() ? "null" : v.toString());
        }
        return parts.join(QLatin1Char(' '));
    };
    QStringList lines;
    std::function<void(const QJsonValue&, int)> items = [&](const QJsonValue& first, int depth) {
        int count = 0;
        // A missing /First or /Next resolves to an empty object, which ends the loop. The limits
        // on depth and siblings stop chains that run in circles.
        for (QJsonObject item = resolved(objects, first).toObject();
             !item.isEmpty() && depth < 64 && count < 10000;
             item = resolved(objects, item.value("/Next")).toObject(), ++count) {
            // Text strings come as "u:text".
            lines << item.value("/Title").toString().mid(2) + QStringLiteral(": ") + target(item);
            items(item.value("/First"), depth + 1);
        }
    };
    items(resolved(objects, catalog.value("/Outlines")).toObject().value("/First"), 0);
    for (qsizetype i = 0; i < pages.size(); ++i)
        for (const QJsonValue entry : annotsOf(objects, pages.at(i))) {
            const QJsonObject annot = resolved(objects, entry).toObject();
            if (annot.value("/Subtype").toString() == QLatin1String("/Link"))
                lines << QStringLiteral("link %1: ").arg(i + 1) + target(annot);
        }
    return lines;
}

// A three-page document whose outline goes through the kinds of view, in this file and in another,
// with two links on page 1. Its 18 items (10 direct, 1 through an action, 7 remote) and 2 links
// give 20 lines in qpdfDestinations(), from "Item 0: 2 /Fit" to "link 1: 3 /FitBH null".
QByteArray destinationKindsPdf()
{
    const QList<QByteArray> dests { "[4 0 R /Fit]", "[4 0 R /FitH 300]", "[5 0 R /FitH null]",
        "[4 0 R /FitV 50]", "[5 0 R /FitR 10 20 300 400]", "[3 0 R /FitB]", "[4 0 R /FitBH 250]",
        "[5 0 R /FitBV 30]", "[4 0 R /XYZ 72 400 2]", "[5 0 R /XYZ null 300 null]" };
    // Then one item through a go-to action, and items leading into another
    // file: each kind of view there, and a place that file names.
    const QList<QByteArray> remote { "[1 /Fit]", "[0 /FitH 700]", "[2 /FitV null]", "[3 /FitR 10 20 300 400]",
        "[1 /FitBH 250]", "[0 /XYZ 72 500 1.5]", "(chapter-2)" };
    // Objects 1 to 6 come before the items, so item i is object 7 + i. The 18 items fill 7 to 24,
    // and the links follow as 25 and 26. An object added to the fixed part must move this number
    // too.
    const int first = 7;
    const int items = int(dests.size()) + 1 + int(remote.size());
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 500] /Annots [" + QByteArray::number(first + items)
            + " 0 R " + QByteArray::number(first + items + 1) + " 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 500] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 400] >>",
        "<< /Type /Outlines /First " + QByteArray::number(first) + " 0 R /Last "
            + QByteArray::number(first + items - 1) + " 0 R /Count " + QByteArray::number(items) + " >>",
    };
    // Links the items as one flat chain: the first has no /Prev and the last no /Next. Items 0 to
    // 9 take dests, 10 the go-to action, and from 11 on remote.at(i - 11).
    for (int i = 0; i < items; ++i) {
        QByteArray item = "<< /Title (Item " + QByteArray::number(i) + ") /Parent 6 0 R";
        if (i > 0)
            item += " /Prev " + QByteArray::number(first + i - 1) + " 0 R";
        if (i + 1 < items)
            item += " /Next " + QByteArray::number(first + i + 1) + " 0 R";
        if (i < dests.size())
            item += " /Dest " + dests.at(i);
        else if (i == dests.size())
            item += " /A << /S /GoTo /D [4 0 R /FitV 60] >>";
        else
            item += " /A << /S /GoToR /F (other.pdf) /D " + remote.at(i - dests.size() - 1) + " >>";
        objects << item + " >>";
    }
    objects
        << "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Dest [4 0 R /FitR 1 2 3 4] >>"
        << "<< /Type /Annot /Subtype /Link /Rect [60 10 90 50] /A << /S /GoTo /D [5 0 R /FitBH null] >> >>";
    return rawPdf(objects);
}

// The /Contents text of one object, such as an annotation's note. An unknown object, a missing
// entry and a failed qpdf run all give an empty string.
QString qpdfObjectContents(const QString& path, int object)
{
    const QJsonObject dict = qpdfObjects(path)
                                 .value(QStringLiteral("obj:%1 0 R").arg(object))
                                 .toObject()
                                 .value("value")
                                 .toObject();
    // Text strings come as "u:text".
    return dict.value("/Contents").toString().mid(2);
}

} // namespace plat::testing
