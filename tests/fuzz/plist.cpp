// Property lists, XML and binary: whatever the reader takes is written again
// in both formats and read back; the binary form keeps it (dates to the
// microsecond: the library under the reader keeps a date as one double and
// splits it again by truncation, so the last microsecond of a date written
// and read again may come back one less).
#include "platform/store/Plist.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

namespace {

bool same(const plat::PlistValue& a, const plat::PlistValue& b)
{
    if (a.isDate() && b.isDate())
        return std::fabs(a.referenceSeconds() - b.referenceSeconds()) <= 2e-6
            || (std::isnan(a.referenceSeconds()) && std::isnan(b.referenceSeconds()));
    if (a.isArray() && b.isArray()) {
        if (a.array().size() != b.array().size())
            return false;
        for (size_t i = 0; i < a.array().size(); ++i)
            if (!same(a.array()[i], b.array()[i]))
                return false;
        return true;
    }
    if (a.isDict() && b.isDict()) {
        const auto& x = a.dict().items();
        const auto& y = b.dict().items();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].first != y[i].first || !same(x[i].second, y[i].second))
                return false;
        return true;
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = varnel::fuzz::bytes(data, size);
    const plat::PlistReadResult read = plat::Plist::read(input);
    if (!read.ok())
        return 0;
    (void)plat::PlistValue::fromVariant(read.value.toVariant());
    for (const plat::PlistFormat format : { plat::PlistFormat::Binary, plat::PlistFormat::Xml }) {
        const plat::PlistWriteResult written = plat::Plist::write(read.value, format);
        // A binary list may hold NUL characters in its strings, which the
        // writer refuses with its reason; XML ones are refused when read.
        if (!written.ok() && read.format == plat::PlistFormat::Binary
            && written.error.contains(QLatin1String("NUL")))
            return 0;
        if (!written.ok())
            std::fprintf(stderr, "write: %s\n", qPrintable(written.error));
        VARNEL_FUZZ_CHECK(written.ok());
        const plat::PlistReadResult back = plat::Plist::read(written.bytes);
        VARNEL_FUZZ_CHECK(back.ok());
        if (format == plat::PlistFormat::Binary && !same(back.value, read.value)) {
            std::fprintf(stderr, "read:    %s\nwritten: %s\n", qPrintable(plat::describe(read.value)),
                qPrintable(plat::describe(back.value)));
            VARNEL_FUZZ_CHECK(same(back.value, read.value));
        }
    }
    return 0;
}
