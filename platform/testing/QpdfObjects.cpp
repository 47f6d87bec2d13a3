#include "platform/testing/QpdfObjects.h"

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
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    const QJsonArray parts
        = QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("qpdf").toArray();
    return parts.at(1).toObject();
}

int objectNumber(const QString& reference)
{
    return reference.section(QLatin1Char(' '), 0, 0).toInt();
}

} // namespace

QList<QList<int>> qpdfPageAnnots(const QString& path)
{
    const QJsonObject objects = qpdfObjects(path);
    const auto value = [&](int number) {
        return objects.value(QStringLiteral("obj:%1 0 R").arg(number)).toObject().value("value").toObject();
    };
    // The page tree from the catalog, in order.
    int root = -1;
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it.value().toObject().value("value").toObject().value("/Type").toString()
            == QLatin1String("/Catalog"))
            root = objectNumber(it.key().mid(4));
    QList<QList<int>> pages;
    std::function<void(int, int)> walk = [&](int node, int depth) {
        const QJsonObject dict = value(node);
        if (depth > 64)
            return;
        if (dict.value("/Type").toString() == QLatin1String("/Page")) {
            QList<int> entries;
            // The array may be an object of its own.
            const QJsonValue annots = dict.value("/Annots");
            const QJsonArray array = annots.isString()
                ? objects.value(QStringLiteral("obj:") + annots.toString())
                      .toObject()
                      .value("value")
                      .toArray()
                : annots.toArray();
            for (const QJsonValue entry : array)
                entries.append(entry.isString() ? objectNumber(entry.toString()) : -1);
            pages.append(entries);
            return;
        }
        for (const QJsonValue kid : dict.value("/Kids").toArray())
            walk(objectNumber(kid.toString()), depth + 1);
    };
    if (root > 0)
        walk(objectNumber(value(root).value("/Pages").toString()), 0);
    return pages;
}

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
