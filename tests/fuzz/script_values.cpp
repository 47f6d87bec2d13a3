// Values handed over by scripts: the input is a script value in JSON form (a
// text when it is no JSON), read as every kind of value a script may give:
// geometry, number lists, codes, page boxes; then the references over a
// page's drawing objects, placed by the input's first bytes.
#include "scripting/ScriptValues.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QJsonDocument>

#include <cmath>

namespace {

bool finiteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace VRL_ScriptValues;
    if (size > 64 * 1024)
        return 0;
    const QByteArray input = varnel::fuzz::bytes(data, size);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(input, &error);
    QVariant value
        = error.error == QJsonParseError::NoError ? json.toVariant() : QVariant(QString::fromUtf8(input));

    const QRectF r = rectangleFromScript(value);
    (void)pointFromScript(value);
    (void)sizeFromScript(value);
    (void)scriptRectangle(r);
    const QVariantList numbers = numberListFromScript(value);
    (void)numberListFromScript(scriptNumberList(numbers));
    (void)codeFromScript(value);
    const QString text = value.toString();
    for (const CodeTable* table :
        { &boxCodes(), &scalingAlignmentCodes(), &strokeStyleCodes(), &blendModeCodes(),
            &labelJustificationCodes(), &labelModeCodes(), &actionTypeCodes(), &namedActionCodes() }) {
        if (const auto v = table->valueFor(text))
            VARNEL_FUZZ_CHECK(table->codeFor(*v).has_value());
    }
    (void)forcedBoxForCode(text);
    (void)scalingAlignmentForCode(text);
    (void)strokeStyleForCode(text);
    (void)blendModeForCode(text);
    const qint64 n = value.toLongLong();
    (void)forcedBoxCode(n);
    (void)scalingAlignmentCode(n);
    (void)strokeStyleCode(quint64(n));
    (void)dashPresetForStrokeStyle(quint64(n));
    (void)blendModeCode(n);
    const QRectF media(0, 0, 612, 792);
    for (int box = -1; box <= 5; ++box) {
        const QRectF bounds = boundsFromScriptBox(box, r, media);
        if (finiteRect(r))
            (void)scriptBoxFromBounds(box, bounds, media, media.adjusted(10, 10, -10, -10));
    }

    // References: up to 16 objects, the bits of the second byte say which
    // belong to the named list; the next bytes pick the ends and the base.
    if (size < 4)
        return 0;
    static const int objects[16] = {};
    KindedList list;
    const int count = data[0] % 17;
    for (int i = 0; i < count; ++i)
        list.whole << &objects[i];
    const unsigned kinds = data[1];
    if (kinds & 0x80)
        list.inKind = [&list, kinds](Identity o) { return (kinds >> (list.whole.indexOf(o) % 7)) & 1; };
    const auto pick = [&](uint8_t b) -> Identity { return b % 18 < 16 ? &objects[b % 18] : nullptr; };
    const qint64 kindCount = list.kindList().size();
    for (const auto& result : { rangeIndexes(list, pick(data[2]), pick(data[3])),
             relativeIndexes(list, pick(data[2]), data[3] & 1) })
        if (result)
            for (const qint64 index : *result)
                VARNEL_FUZZ_CHECK(index >= 0 && index < kindCount);
    return 0;
}
