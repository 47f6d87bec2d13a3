// Keyed archives decoded with the standard classes (colours, fonts, paths,
// attributed strings, geometry and the collections).
#include "platform/store/KeyedUnarchiver.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = varnel::fuzz::bytes(data, size);
    plat::KeyedUnarchiver coder(input);
    if (!coder.isValid())
        return 0;
    const QVariant root = coder.decodeRootObject();
    (void)root.toString();
    // The scalar decoders over the same keys.
    for (const char* key : { "root", "NS.objects", "NS.keys", "NS.string", "NSRGB", "NSSize" }) {
        const QString k = QString::fromLatin1(key);
        (void)coder.decodeInt64(k);
        (void)coder.decodeDouble(k);
        (void)coder.decodeBool(k);
        (void)coder.decodeBytes(k);
        (void)coder.decodeRect(k);
        (void)coder.decodeObjectList(k);
    }
    return 0;
}
