// Property lists, XML and binary: whatever the reader takes is written again
// in both formats and read back; the binary form keeps it exactly.
#include "platform/store/Plist.h"
#include "tests/fuzz/FuzzSupport.h"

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
    (void)read.value.toVariant();
    (void)plat::PlistValue::fromVariant(read.value.toVariant());
    for (const plat::PlistFormat format : { plat::PlistFormat::Binary, plat::PlistFormat::Xml }) {
        const plat::PlistWriteResult written = plat::Plist::write(read.value, format);
        // A binary list may hold NUL characters in its strings, which the
        // writer refuses with its reason; XML ones are refused when read.
        if (!written.ok() && read.format == plat::PlistFormat::Binary && written.error.contains(QLatin1String("NUL")))
            return 0;
        VARNEL_FUZZ_CHECK(written.ok());
        const plat::PlistReadResult back = plat::Plist::read(written.bytes);
        VARNEL_FUZZ_CHECK(back.ok());
        if (format == plat::PlistFormat::Binary)
            VARNEL_FUZZ_CHECK(back.value == read.value);
    }
    return 0;
}
