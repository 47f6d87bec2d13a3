/*
 * Converts property lists between raw bytes and PlistValue trees, with libplist doing the actual
 * parsing and serialising. On reading, the bytes first go through a checker of their own, an
 * object-table walk for binary data or a tag scan for XML, so that size, depth and damage are
 * dealt with before the library builds its nodes. The resulting node tree is then copied
 * recursively into a PlistValue and freed. Writing runs the other way: the value becomes a node
 * tree, which the library serialises. The file functions wrap these two paths, and failures travel
 * as error texts in which an empty string means success.
 */
#include "platform/store/Plist.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace plat {

namespace {

// Bounds the recursion of toNode, and with it the native stack. The root counts as depth 0 and the
// test is "greater than", so 513 nested levels still pass.
constexpr int kMaxWriteDepth = 512;

// ------------------------------------------------------------ binary checks

quint64 readBigEndian(const uchar* p, int size)
{
    // The caller must have checked that size bytes are readable and that size is at most 8;
    // further bytes would push the first ones out of the result. The bytes 01 02 give 1 * 256 + 2
    // = 258.
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The value cap + 1 stands for "too many" and sticks once reached: with a cap of 10, 7 + 6 gives
// 11, and adding more still gives 11. Callers therefore only need to compare the result with the
// cap.
qint64 saturatingAdd(qint64 a, qint64 b, qint64 cap)
{
    const qint64 s = a + b; // both are at most cap + 1, far below overflow
    return s > cap ? cap + 1 : s;
}

// Validates the layout of a binary property list without building values. It keeps a bare pointer
// into the bytes it was given, so they must outlive it. The parsing methods rely on the sizes and
// offsets that check() has validated and stored.
class BinaryChecker
{
public:
    BinaryChecker(const QByteArray& bytes, const PlistLimits& limits)
        : m_data(reinterpret_cast<const uchar*>(bytes.constData()))
        , m_size(quint64(bytes.size()))
        , m_limits(limits)
    {
    }

    // Returns an empty string when the data is acceptable. The trailer fields are tested in the
    // order in which later steps depend on them, so a test moved down could leave a read or a
    // division unprotected.
    QString check()
    {
        // The 8-byte header and the 32-byte trailer must both fit. With less, the unsigned
        // subtractions of 32 below would wrap around or the two would overlap.
        if (m_size < 8 + 32)
            return QStringLiteral("The binary property list is truncated.");
        if (std::memcmp(m_data, "bplist00", 8) != 0)
            return QStringLiteral("The binary property list has an unsupported version.");
        const uchar* trailer = m_data + m_size - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_numObjects = readBigEndian(trailer + 8, 8);
        const quint64 top = readBigEndian(trailer + 16, 8);
        m_tableOffset = readBigEndian(trailer + 24, 8);
        // Both sizes are used as divisors further down, so zero must be refused here, and a number
        // wider than 8 bytes would not fit in the quint64 that readBigEndian returns.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return damaged(QStringLiteral("bad trailer"));
        if (m_numObjects == 0 || top >= m_numObjects)
            return damaged(QStringLiteral("bad object count"));
        // Clamping before the cast keeps a count above the signed maximum from turning negative
        // and passing the limit.
        if (qint64(std::min<quint64>(m_numObjects, quint64(std::numeric_limits<qint64>::max())))
            > m_limits.maxObjects)
            return tooLarge();
        const quint64 objectsEnd = m_size - 32;
        // Dividing the available space avoids the overflow that multiplying an untested count
        // could cause. If the objects and table end at byte 68 and the table starts at 60 with
        // 2-byte entries, at most 4 objects fit.
        if (m_tableOffset < 8 || m_tableOffset > objectsEnd
            || m_numObjects > (objectsEnd - m_tableOffset) / m_offsetSize)
            return damaged(QStringLiteral("bad offset table"));

        // The table was just shown to fit in the data at one byte or more per entry, so this
        // allocation is bounded by the input size as well as by maxObjects.
        m_offsets.resize(m_numObjects);
        for (quint64 i = 0; i < m_numObjects; ++i) {
            const quint64 off = readBigEndian(m_data + m_tableOffset + i * m_offsetSize, m_offsetSize);
            // An object must start after the header and before the offset table. This is what lets
            // parse() read the marker byte without a test of its own.
            if (off < 8 || off >= m_tableOffset)
                return damaged(QStringLiteral("object offset out of range"));
            m_offsets[i] = off;
        }
        return walk(top);
    }

private:
    // What the walk needs to know about one object. Leaves and empty containers both end up with
    // no children.
    struct Object
    {
        quint64 refsStart = 0; // where the child references begin
        quint64 children = 0; // number of references (keys and values for dictionaries)
        quint64 keys = 0; // for dictionaries: how many of the children are keys
    };

    QString damaged(const QString& what) const
    {
        return QStringLiteral("The binary property list is damaged (%1).").arg(what);
    }
    QString tooLarge() const
    {
        return QStringLiteral("The property list holds more than %1 values.").arg(m_limits.maxObjects);
    }

    // Parses the object header at index; fills obj. Returns an error or empty.
    QString parse(quint64 index, Object& obj) const
    {
        const quint64 off = m_offsets[index];
        // The offset table begins where the objects end, so no object may extend past this point.
        const quint64 end = m_tableOffset;
        const uchar marker = m_data[off];
        const int type = marker >> 4;
        const int info = marker & 0x0F;
        quint64 pos = off + 1;

        // The subtraction cannot wrap: pos starts at most at end, because the offset lies below
        // it, and only moves on after the bytes have been tested.
        auto need = [&](quint64 bytes) { return bytes <= end - pos; };
        auto readCount = [&](quint64& count) -> bool {
            // A low nibble below 15 is the count itself; 15 says that an integer object with the
            // count follows. For the bytes 5F 10 14 the marker 10 announces one byte, the count is
            // 20, and pos ends on the first character.
            if (info != 0x0F) {
                count = quint64(info);
                return true;
            }
            if (!need(1))
                return false;
            const uchar intMarker = m_data[pos];
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3)
                return false;
            const int bytes = 1 << (intMarker & 0x0F);
            ++pos;
            if (!need(quint64(bytes)))
                return false;
            count = readBigEndian(m_data + pos, bytes);
            pos += quint64(bytes);
            return true;
        };

        obj = Object {};
        switch (type) {
        case 0x0:
            if (info != 0x0 && info != 0x8 && info != 0x9 && info != 0xF)
                return damaged(QStringLiteral("unknown simple value"));
            return {};
        case 0x1: // integer of 2^info bytes
            if (info > 4 || !need(quint64(1) << info))
                return damaged(QStringLiteral("bad integer"));
            return {};
        case 0x2: // real
            if ((info != 2 && info != 3) || !need(quint64(1) << info))
                return damaged(QStringLiteral("bad real"));
            return {};
        case 0x3:
            if (info != 3 || !need(8))
                return damaged(QStringLiteral("bad date"));
            return {};
        case 0x4:
        case 0x5:
        case 0x6: {
            quint64 count = 0;
            if (!readCount(count))
                return damaged(QStringLiteral("bad length"));
            // Type 6 strings count UTF-16 units of two bytes, not bytes. The limit is divided
            // rather than the count multiplied, since a count read from 8 bytes could overflow.
            const quint64 unit = type == 0x6 ? 2 : 1;
            if (count > (end - pos) / unit)
                return damaged(QStringLiteral("value runs past the end"));
            return {};
        }
        case 0x8:
            if (info > 7 || !need(quint64(info) + 1))
                return damaged(QStringLiteral("bad UID"));
            return {};
        case 0xA:
        case 0xC:
        case 0xD: {
            quint64 count = 0;
            if (!readCount(count))
                return damaged(QStringLiteral("bad length"));
            const quint64 perEntry = type == 0xD ? 2 : 1;
            // Once this holds, the product below cannot overflow and all references lie before
            // end. With 12 bytes left and 2-byte references, a dictionary may have 12 / 2 / 2 = 3
            // entries.
            if (count > (end - pos) / m_refSize / perEntry)
                return damaged(QStringLiteral("container runs past the end"));
            obj.refsStart = pos;
            obj.children = count * perEntry;
            // A dictionary stores all its key references first and then its values, so a child
            // position below this number is a key.
            obj.keys = type == 0xD ? count : 0;
            return {};
        }
        default:
            return damaged(QStringLiteral("unknown object type"));
        }
    }

    // Keys must be strings without NUL characters (the library asserts on
    // those when it hands keys out).
    bool isKeyObject(quint64 index) const
    {
        // Requires that parse() has accepted the same index, because the length is read again here
        // without bounds checks.
        const quint64 off = m_offsets[index];
        const int type = m_data[off] >> 4;
        if (type != 0x5 && type != 0x6)
            return false;
        quint64 pos = off + 1;
        quint64 count = m_data[off] & 0x0F;
        if (count == 0x0F) {
            const int bytes = 1 << (m_data[pos] & 0x0F); // checked by parse()
            count = readBigEndian(m_data + pos + 1, bytes);
            pos += 1 + quint64(bytes);
        }
        // An empty key passes, as there is no byte to find.
        if (type == 0x5)
            return std::memchr(m_data + pos, 0, count) == nullptr;
        // A NUL is a whole unit of two zero bytes. A search for single zero bytes would refuse
        // ordinary text, as the letter A is stored as 00 41.
        for (quint64 i = 0; i < count; ++i)
            if (m_data[pos + 2 * i] == 0 && m_data[pos + 2 * i + 1] == 0)
                return false;
        return true;
    }

    // Depth-first walk without recursion: refuses cycles, counts the values
    // that the tree expands to (shared objects counted once per use) and the
    // nesting depth.
    QString walk(quint64 top)
    {
        // OnPath marks containers whose children are still being visited, so meeting one again
        // means a cycle. Done means that the entry in expanded is final and can be reused.
        enum : uchar { Unseen = 0, OnPath = 1, Done = 2 };
        std::vector<uchar> state(m_numObjects, Unseen);
        std::vector<qint64> expanded(m_numObjects, 0);
        // One open container: next is the child to visit, and total counts the values found so
        // far, the container included.
        struct Frame
        {
            quint64 index;
            Object obj;
            quint64 next;
            qint64 total;
        };
        std::vector<Frame> stack;
        // Frames are referenced across pushes: never let the vector reallocate.
        stack.reserve(std::size_t(std::max(m_limits.maxDepth, 0)) + 1);
        const qint64 cap = m_limits.maxObjects;

        // Opens an object. A leaf is finished at once and added to its parent's total; a container
        // is only pushed, and the main loop adds its total to the parent when it is popped.
        auto enter = [&](quint64 index, qint64* parentTotal) -> QString {
            Object obj;
            QString err = parse(index, obj);
            if (!err.isEmpty())
                return err;
            if (obj.children == 0) {
                state[index] = Done;
                expanded[index] = 1;
                if (parentTotal)
                    *parentTotal = saturatingAdd(*parentTotal, 1, cap);
                return {};
            }
            // Also keeps the stack within the reserved capacity, on which the references to frames
            // depend. With maxDepth 2, an array in an array is accepted and a third non-empty one
            // is refused; empty containers do not count as a level.
            if (int(stack.size()) >= m_limits.maxDepth)
                return QStringLiteral("The property list is nested deeper than %1 levels.")
                    .arg(m_limits.maxDepth);
            state[index] = OnPath;
            stack.push_back(Frame { index, obj, 0, 1 });
            return {};
        };

        QString err = enter(top, nullptr);
        if (!err.isEmpty())
            return err;
        if (expanded[top] > cap)
            return tooLarge();
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.obj.children) {
                const quint64 child = readBigEndian(m_data + f.obj.refsStart + f.next * m_refSize, m_refSize);
                const bool isKey = f.next < f.obj.keys;
                ++f.next;
                if (child >= m_numObjects)
                    return damaged(QStringLiteral("reference out of range"));
                // A key is parsed here even if it was visited before, so that isKeyObject() has
                // its precondition met in any case.
                if (isKey) {
                    Object keyObj;
                    QString keyErr = parse(child, keyObj);
                    if (!keyErr.isEmpty())
                        return keyErr;
                    if (!isKeyObject(child))
                        return damaged(QStringLiteral("dictionary key is not a string"));
                }
                if (state[child] == OnPath)
                    return damaged(QStringLiteral("reference cycle"));
                // A shared object adds its full expansion without being walked again, which keeps
                // the walk proportional to the references stored. Arrays that each hold the
                // previous one twice, starting from a leaf of 1, expand to 3, 7, 15 and so on, so
                // a tiny file soon exceeds the cap.
                if (state[child] == Done) {
                    f.total = saturatingAdd(f.total, expanded[child], cap);
                } else {
                    err = enter(child, &f.total);
                    if (!err.isEmpty())
                        return err;
                }
                if (f.total > cap)
                    return tooLarge();
                continue;
            }
            // Copied out before the pop, which ends the life of the frame that f refers to.
            const quint64 index = f.index;
            const qint64 total = f.total;
            stack.pop_back();
            state[index] = Done;
            expanded[index] = total;
            // The parent receives the total only now, when the container is complete; adding it on
            // entry as well would count it twice.
            if (!stack.empty())
                stack.back().total = saturatingAdd(stack.back().total, total, cap);
            if (total > cap || (!stack.empty() && stack.back().total > cap))
                return tooLarge();
        }
        return {};
    }

    const uchar* m_data;
    quint64 m_size;
    PlistLimits m_limits;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_numObjects = 0;
    quint64 m_tableOffset = 0;
    std::vector<quint64> m_offsets;
};

// --------------------------------------------------------------- XML checks

bool startsWithAt(const QByteArray& b, qsizetype i, const char* s)
{
    // The length test comes first, so the comparison never reads past the end of the data.
    const qsizetype n = qsizetype(std::strlen(s));
    return i + n <= b.size() && std::memcmp(b.constData() + i, s, size_t(n)) == 0;
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.';
}

// Scans the text once from front to back without building a tree, and returns an empty string when
// it is acceptable. Whether start and end tags match is left to the library's parser, which runs
// afterwards.
QString checkXml(const QByteArray& b, const PlistLimits& limits)
{
    if (b.contains('\0'))
        return QStringLiteral("The property list is damaged (a NUL character).");
    int depth = 0;
    qint64 objects = 0;
    bool sawPlist = false;
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (b[i] != '<')
            continue;
        if (startsWithAt(b, i, "<!--")) {
            // The search starts after the opening four characters so that "<!-->" is not taken for
            // a complete comment. Setting i to e + 2 puts it on the final '>', and the loop's
            // increment steps past it.
            const qsizetype e = b.indexOf("-->", i + 4);
            if (e < 0)
                return QStringLiteral("The property list is damaged (unterminated comment).");
            i = e + 2;
        } else if (startsWithAt(b, i, "<![CDATA[")) {
            // Text in a CDATA section may contain '<' without starting a tag, so the section is
            // skipped whole instead of being counted.
            const qsizetype e = b.indexOf("]]>", i + 9);
            if (e < 0)
                return QStringLiteral("The property list is damaged (unterminated CDATA section).");
            i = e + 2;
        } else if (startsWithAt(b, i, "<!ENTITY")
            || (startsWithAt(b, i, "<!DOCTYPE") && b.indexOf("<!ENTITY") >= 0)) {
            // Entities could expand to far more content than the tags counted here. With a DOCTYPE
            // present, the declaration is searched for in the whole text, not just inside the
            // DOCTYPE.
            return QStringLiteral("The property list declares entities, which are not accepted.");
        } else if (startsWithAt(b, i, "<!") || startsWithAt(b, i, "<?")) {
            // A declaration may contain others in square brackets, whose '>' does not end it. In
            // "<!DOCTYPE plist [<!ELEMENT a ANY>]>" the first '>' is met at bracket level 1 and
            // passed over, the last one at level 0.
            int brackets = 0;
            qsizetype j = i + 2;
            for (; j < n; ++j) {
                if (b[j] == '[')
                    ++brackets;
                else if (b[j] == ']')
                    --brackets;
                else if (b[j] == '>' && brackets <= 0)
                    break;
            }
            if (j >= n)
                return QStringLiteral("The property list is damaged (unterminated declaration).");
            i = j;
        } else {
            const bool closing = i + 1 < n && b[i + 1] == '/';
            qsizetype j = i + (closing ? 2 : 1);
            const qsizetype nameStart = j;
            while (j < n && isNameChar(b[j]))
                ++j;
            const QByteArray name = b.mid(nameStart, j - nameStart);
            const qsizetype close = b.indexOf('>', j);
            if (close < 0)
                return QStringLiteral("The property list is damaged (unterminated tag).");
            // A '>' found from j onwards has at least the '<' before it, so close - 1 is a valid
            // index.
            const bool selfClosing = b[close - 1] == '/';
            const bool container = name == "array" || name == "dict";
            if (closing) {
                if (container)
                    --depth;
            } else if (name == "plist") {
                sawPlist = true;
            } else {
                // Opening tags other than plist count as values, keys included: a dictionary with
                // one key and one value counts as 3.
                if (++objects > limits.maxObjects)
                    return QStringLiteral("The property list holds more than %1 values.")
                        .arg(limits.maxObjects);
                // The depth is raised only if the first two tests hold, so "<array/>" counts as a
                // value but opens no level for which a closing tag would be expected.
                if (container && !selfClosing && ++depth > limits.maxDepth)
                    return QStringLiteral("The property list is nested deeper than %1 levels.")
                        .arg(limits.maxDepth);
            }
            i = close;
        }
    }
    // Input that does not start as a binary list is treated as XML, so arbitrary text or other
    // formats are turned away here.
    if (!sawPlist)
        return QStringLiteral("The data is not a property list.");
    return {};
}

// ------------------------------------------------------------ conversions

struct PlistFree
{
    // Freeing a node frees its children too, so only a root or a container not yet attached to
    // another may be held by a PlistPtr.
    void operator()(plist_t p) const
    {
        if (p)
            plist_free(p);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Copies a node and everything below it into out, leaving the node with its owner. When it returns
// false, error is set and out must not be used. The xml flag only switches on the test for NUL
// characters in strings.
bool fromNode(plist_t node, int depth, bool xml, PlistValue& out, QString& error)
{
    if (depth > 1024) { // cannot happen after the checks; belt and braces
        error = QStringLiteral("The property list is nested too deeply.");
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = PlistValue(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // The 64 bits are reinterpreted as signed, and toNode casts them back, so -1 corresponds
        // to 2^64 - 1 on the library's side.
        out = PlistValue(qint64(u));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = PlistValue(d);
        return true;
    }
    case PLIST_STRING: {
        uint64_t len = 0;
        const char* s = plist_get_string_ptr(node, &len);
        // Passing the length keeps text after a NUL character, which the test below needs in order
        // to find it. The text is copied, as the pointer belongs to the node.
        out = PlistValue(QString::fromUtf8(s, qsizetype(len)));
        // XML cannot hold a NUL character, raw or as a reference: a text
        // with one is damaged, and could not be written back either.
        if (xml && out.toString().contains(QChar(0))) {
            error = QStringLiteral("The property list is damaged (a string holds a NUL character).");
            return false;
        }
        return true;
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* d = plist_get_data_ptr(node, &len);
        out = PlistValue(QByteArray(d, qsizetype(len)));
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The library splits a binary date by truncation and keeps the size of
        // the fraction only: -1000.25 arrives as (-1000, 250000).
        // The library reads the seconds as a 32-bit count: a date before
        // the earliest one it holds (in December 1932) comes as that one, to
        // the whole second, as the writer can store it again.
        const double fraction
            = sec == std::numeric_limits<int32_t>::min() ? 0.0 : std::fabs(double(usec)) / 1e6;
        // The fraction has lost its sign, so the sign of the seconds decides its direction:
        // (-1000, 250000) gives -1000.25 and (1000, 250000) gives 1000.25.
        out = PlistValue::fromReferenceSeconds(sec < 0 ? double(sec) - fraction : double(sec) + fraction);
        return true;
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        out = PlistValue(PlistUid { u });
        return true;
    }
    case PLIST_ARRAY: {
        const uint32_t n = plist_array_get_size(node);
        PlistArray a;
        a.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            PlistValue v;
            if (!fromNode(plist_array_get_item(node, i), depth + 1, xml, v, error))
                return false;
            a.push_back(std::move(v));
        }
        out = PlistValue(std::move(a));
        return true;
    }
    case PLIST_DICT: {
        PlistDict d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it) {
            out = PlistValue(std::move(d));
            return true;
        }
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            // A missing key or value marks the end of the dictionary. The library allocates the
            // key for the caller, so it is freed on this path as well as after its conversion.
            if (!key || !value) {
                std::free(key);
                break;
            }
            const QString k = QString::fromUtf8(key);
            std::free(key);
            PlistValue v;
            if (!fromNode(value, depth + 1, xml, v, error)) {
                // Leaves the loop instead of returning, so that the iterator is still freed below.
                ok = false;
                break;
            }
            d.insert(k, std::move(v));
        }
        std::free(it);
        if (!ok)
            return false;
        // XML has no UID type: keyed archives write {"CF$UID": n} there.
        if (d.size() == 1 && d.items().front().first == QLatin1String("CF$UID")
            && d.items().front().second.isInteger() && d.items().front().second.toInteger() >= 0) {
            // A second key or a negative number leaves an ordinary dictionary. The test does not
            // look at the format, so a binary dictionary of this shape becomes a UID too.
            out = PlistValue(PlistUid { quint64(d.items().front().second.toInteger()) });
            return true;
        }
        out = PlistValue(std::move(d));
        return true;
    }
    default:
        // One value of a type without a case above fails the whole read; it is not skipped.
        error = QStringLiteral("The property list holds a value of an unsupported type.");
        return false;
    }
}

// Builds a new node tree that the caller owns. A null result means failure, usually with error
// set; if the library itself returned null, error can still be empty and write() supplies a
// general text.
plist_t toNode(const PlistValue& v, int depth, QString& error)
{
    if (depth > kMaxWriteDepth) {
        error = QStringLiteral("The value is nested deeper than %1 levels.").arg(kMaxWriteDepth);
        return nullptr;
    }
    switch (v.type()) {
    case PlistValue::Type::Invalid:
        error = QStringLiteral("A property list cannot hold an empty value.");
        return nullptr;
    case PlistValue::Type::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case PlistValue::Type::Integer:
        return plist_new_uint(uint64_t(v.toInteger()));
    case PlistValue::Type::Real:
        return plist_new_real(v.toReal());
    case PlistValue::Type::String: {
        const QString s = v.toString();
        // The library takes the text as a C string, which would end at the first NUL and silently
        // lose the rest.
        if (s.contains(QChar(0))) {
            error = QStringLiteral("A property-list string cannot hold a NUL character.");
            return nullptr;
        }
        return plist_new_string(s.toUtf8().constData());
    }
    case PlistValue::Type::Data: {
        const QByteArray d = v.toData();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case PlistValue::Type::Date: {
        const double s = v.referenceSeconds();
        const double whole = std::floor(s);
        // Rounding down keeps the fraction non-negative for dates before the reference date too.
        // The finiteness test is needed because a NaN would pass both range comparisons.
        if (!std::isfinite(s) || whole < double(std::numeric_limits<int32_t>::min())
            || whole > double(std::numeric_limits<int32_t>::max())) {
            error = QStringLiteral("The date %1 cannot be stored in a property list.")
                        .arg(v.toDateTime().toString(Qt::ISODate));
            return nullptr;
        }
        // For -1000.25 the whole part is -1001 and the fraction 0.75, giving (-1001, 750000),
        // which adds up to the same time.
        int32_t usec = int32_t(std::lround((s - whole) * 1e6));
        int32_t sec = int32_t(whole);
        // Rounding can produce a full million: 5.9999999 gives (5, 1000000), which is carried to
        // (6, 0). At the largest second there is no carry, as the increment would overflow.
        if (usec >= 1000000 && sec < std::numeric_limits<int32_t>::max()) {
            usec -= 1000000;
            ++sec;
        }
        return plist_new_date(sec, usec);
    }
    case PlistValue::Type::Uid:
        return plist_new_uid(v.toUid().value);
    case PlistValue::Type::Array: {
        // Holds the unfinished array so that an early return frees it together with the items
        // already appended.
        PlistPtr a(plist_new_array());
        for (const PlistValue& item : v.array()) {
            plist_t n = toNode(item, depth + 1, error);
            if (!n)
                return nullptr;
            // The array takes over the item here, so it must not be freed separately.
            plist_array_append_item(a.get(), n);
        }
        return a.release();
    }
    case PlistValue::Type::Dict: {
        PlistPtr d(plist_new_dict());
        for (const auto& [key, item] : v.dict().items()) {
            if (key.contains(QChar(0))) {
                error = QStringLiteral("A property-list key cannot hold a NUL character.");
                return nullptr;
            }
            plist_t n = toNode(item, depth + 1, error);
            if (!n)
                return nullptr;
            // As with arrays, the dictionary now owns the item. The temporary UTF-8 key lives
            // until the end of this statement, which is long enough for the call.
            plist_dict_set_item(d.get(), key.toUtf8().constData(), n);
        }
        return d.release();
    }
    }
    error = QStringLiteral("Unknown value type.");
    return nullptr;
}

} // namespace

namespace Plist {

// Leaves out the version digits on purpose of the check that follows: data such as "bplist15" is
// reported as an unsupported version instead of being parsed as XML.
bool isBinary(const QByteArray& bytes)
{
    return bytes.startsWith("bplist");
}

// On failure the result carries an error and no converted value. The format is set as soon as it
// is recognised, so it is also there when the content turns out to be damaged.
PlistReadResult read(const QByteArray& input, const PlistLimits& limits)
{
    PlistReadResult r;
    if (input.isEmpty()) {
        r.error = QStringLiteral("The property list is empty.");
        return r;
    }
    // The library takes lengths as 32-bit numbers. Capping the limit here keeps the casts below
    // from cutting off a length, however large a limit the caller passes.
    const qint64 maxBytes = std::min<qint64>(limits.maxBytes, std::numeric_limits<uint32_t>::max());
    if (input.size() > maxBytes) {
        r.error = QStringLiteral("The property list is larger than %1 bytes.").arg(maxBytes);
        return r;
    }

    plist_t root = nullptr;
    if (isBinary(input)) {
        r.format = PlistFormat::Binary;
        // Must come before the library sees the data, since the limits and the cycle test are
        // enforced here and not in the conversion afterwards.
        r.error = BinaryChecker(input, limits).check();
        if (!r.error.isEmpty())
            return r;
        plist_from_bin(input.constData(), uint32_t(input.size()), &root);
        if (!root) {
            r.error = QStringLiteral("The binary property list is damaged.");
            return r;
        }
    } else {
        r.format = PlistFormat::Xml;
        QByteArray xml = input;
        // Drops a UTF-8 byte order mark. The removal works on a copy, so the caller's bytes stay
        // as they are.
        if (xml.startsWith("\xEF\xBB\xBF"))
            xml.remove(0, 3);
        r.error = checkXml(xml, limits);
        if (!r.error.isEmpty())
            return r;
        plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
        if (!root) {
            r.error = QStringLiteral("The property list is not well-formed XML.");
            return r;
        }
    }
    // Frees the library's tree on all the returns below. The converted value holds copies and does
    // not depend on it.
    PlistPtr guard(root);
    PlistValue value;
    QString error;
    if (!fromNode(root, 0, r.format == PlistFormat::Xml, value, error)) {
        r.error = error;
        return r;
    }
    r.value = std::move(value);
    return r;
}

PlistReadResult readFile(const QString& path, const PlistLimits& limits)
{
    PlistReadResult r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("The file “%1” could not be opened: %2").arg(path, f.errorString());
        return r;
    }
    if (f.size() > limits.maxBytes) {
        r.error = QStringLiteral("The file “%1” is larger than %2 bytes.").arg(path).arg(limits.maxBytes);
        return r;
    }
    // What the file holds (and a byte more, to see one that grew since),
    // not a buffer of the limit's size: that would be asked of the memory
    // at every reading of a small file.
    const QByteArray bytes = f.read(std::min(f.size(), limits.maxBytes) + 1);
    // read() tests the size again: if a file of exactly maxBytes has grown since, the extra byte
    // brings the data over the limit and it is refused.
    r = read(bytes, limits);
    if (!r.ok())
        r.error = QStringLiteral("“%1”: %2").arg(QFileInfo(path).fileName(), r.error);
    return r;
}

// Only the nesting depth is limited here, not the count or size, so a written list can still
// exceed the limits a later reader uses.
PlistWriteResult write(const PlistValue& value, PlistFormat format)
{
    PlistWriteResult w;
    QString error;
    PlistPtr root(toNode(value, 0, error));
    if (!root) {
        w.error = error.isEmpty() ? QStringLiteral("The value cannot be written as a property list.") : error;
        return w;
    }
    char* out = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::Binary) {
        plist_to_bin(root.get(), &out, &length);
        // The buffer belongs to the library, so it is copied and then released with the function
        // that matches the format.
        if (out) {
            w.bytes = QByteArray(out, qsizetype(length));
            plist_to_bin_free(out);
        }
    } else {
        plist_to_xml(root.get(), &out, &length);
        if (out) {
            w.bytes = QByteArray(out, qsizetype(length));
            plist_to_xml_free(out);
        }
    }
    // Covers both a library call that returned no buffer and one that returned an empty one.
    if (w.bytes.isEmpty())
        w.error = QStringLiteral("The property list could not be written.");
    return w;
}

bool writeFile(const QString& path, const PlistValue& value, PlistFormat format, QString* error)
{
    // The value is serialised before the file is opened, so one that cannot be written leaves an
    // existing file untouched.
    const PlistWriteResult w = write(value, format);
    if (!w.ok()) {
        if (error)
            *error = w.error;
        return false;
    }
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. If opening
    // fails or fewer bytes are written than expected, commit is not reached and the old content
    // stays.
    if (!f.open(QIODevice::WriteOnly) || f.write(w.bytes) != w.bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("The file “%1” could not be written: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace Plist

} // namespace plat
