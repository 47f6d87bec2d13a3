/*
 * Lists scanners, reads and sets their options, and turns a scan into an RGB image through the
 * SANE library, which is loaded on first use. Calls into SANE are made under one lock shared by
 * all sessions, and sane() hands out the function table after making sure the library is started.
 * A Session owns an open device handle; option methods find their option by name at each call,
 * then check its type before touching its value. scan() sets the preview option, lets readImage()
 * collect the frames, and then ends the scan with the device.
 */
#include "ocr/SaneScanner.h"

#include "platform/base/SharedLibrary.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// Filled by the library loader; the signatures come from SANE's own header.
struct SaneApi
{
    decltype(&sane_init) init = nullptr;
    decltype(&sane_exit) exit = nullptr;
    decltype(&sane_get_devices) getDevices = nullptr;
    decltype(&sane_open) open = nullptr;
    decltype(&sane_close) close = nullptr;
    decltype(&sane_get_option_descriptor) descriptor = nullptr;
    decltype(&sane_control_option) control = nullptr;
    decltype(&sane_get_parameters) parameters = nullptr;
    decltype(&sane_start) start = nullptr;
    decltype(&sane_read) read = nullptr;
    decltype(&sane_cancel) cancel = nullptr;
    decltype(&sane_strstatus) strstatus = nullptr;
};

// One lock for the whole library, not one per session: starting, stopping and counting sessions
// concern them all. sane() and optionIndex() don't take it themselves and expect their caller to
// hold it.
std::recursive_mutex& saneLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Sessions open now (under the lock): SANE is started again for a new look
// for devices only while none is open, so that backends configured since
// are found.
int g_openSessions = 0;
// True between a successful sane_init and the next sane_exit. It is kept apart from the loading of
// the library, because devices() stops and restarts SANE without unloading it.
bool g_started = false;

// The library, started once; null with the reason when it is missing.
const SaneApi* sane(QString* error)
{
    static SaneApi api;
    static plat::SharedLibrary library(QStringLiteral(VARNEL_SANE_LIBRARY), QStringLiteral("Scanning (SANE)"),
        {
            plat::SharedLibrary::function("sane_init", api.init),
            plat::SharedLibrary::function("sane_exit", api.exit),
            plat::SharedLibrary::function("sane_get_devices", api.getDevices),
            plat::SharedLibrary::function("sane_open", api.open),
            plat::SharedLibrary::function("sane_close", api.close),
            plat::SharedLibrary::function("sane_get_option_descriptor", api.descriptor),
            plat::SharedLibrary::function("sane_control_option", api.control),
            plat::SharedLibrary::function("sane_get_parameters", api.parameters),
            plat::SharedLibrary::function("sane_start", api.start),
            plat::SharedLibrary::function("sane_read", api.read),
            plat::SharedLibrary::function("sane_cancel", api.cancel),
            plat::SharedLibrary::function("sane_strstatus", api.strstatus),
        });
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    if (!g_started) {
        SANE_Int version = 0;
        const SANE_Status status = api.init(&version, nullptr);
        // g_started stays false on failure, so the next call tries to start SANE again.
        if (status != SANE_STATUS_GOOD) {
            if (error)
                *error = QStringLiteral("Scanning could not start: %1")
                             .arg(QString::fromUtf8(api.strstatus(status)));
            return nullptr;
        }
        g_started = true;
    }
    return &api;
}

QString statusText(const SaneApi* api, SANE_Status status)
{
    return QString::fromUtf8(api->strstatus(status));
}

} // namespace

namespace VRL_Sane {

// With no vendor and model "X1", the join gives " X1", trimmed to "X1", and the title is "X1
// (name)". With neither, the bare device name is the title.
QString Device::title() const
{
    const QString product = QStringList { vendor, model }.join(QLatin1Char(' ')).trimmed();
    return product.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(product, name);
}

std::vector<Device> devices(QString* error)
{
    std::lock_guard guard(saneLock());
    const SaneApi* api = sane(error);
    if (!api)
        return {};
    // sane_exit closes open handles, so it must not run while a Session lives. With one open, the
    // list comes from SANE as it was started earlier.
    if (g_openSessions == 0) {
        api->exit();
        g_started = false;
        // Starts SANE again, as g_started was just cleared; this can fail even though the first
        // call succeeded.
        api = sane(error);
        if (!api)
            return {};
    }
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for devices on the network too, not just local ones.
    const SANE_Status status = api->getDevices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        if (error)
            *error = statusText(api, status);
        return {};
    }
    std::vector<Device> result;
    // The array ends with a null pointer and belongs to SANE, which may drop it at the next
    // listing or at exit, so the strings are copied. A null vendor, model or type becomes an empty
    // string.
    for (int i = 0; list && list[i]; ++i) {
        const SANE_Device* d = list[i];
        result.push_back({ QString::fromUtf8(d->name), QString::fromUtf8(d->vendor ? d->vendor : ""),
            QString::fromUtf8(d->model ? d->model : ""), QString::fromUtf8(d->type ? d->type : "") });
    }
    return result;
}

// Returns null with the reason in *error when SANE or the device cannot be opened; no session is
// counted then. On success the Session takes over the handle and closes it when destroyed.
std::unique_ptr<Session> Session::open(const QString& deviceName, QString* error)
{
    std::lock_guard guard(saneLock());
    const SaneApi* api = sane(error);
    if (!api)
        return nullptr;
    SANE_Handle handle = nullptr;
    const QByteArray name = deviceName.toUtf8();
    const SANE_Status status = api->open(name.constData(), &handle);
    if (status != SANE_STATUS_GOOD || !handle) {
        if (error)
            *error = QStringLiteral("The scanner %1 cannot be opened: %2")
                         .arg(deviceName, statusText(api, status));
        return nullptr;
    }
    return std::unique_ptr<Session>(new Session(handle, deviceName));
}

Session::Session(void* handle, QString name)
    : m_handle(handle)
    , m_name(std::move(name))
{
    // Counted under the lock that open() holds, so devices() cannot restart SANE between the
    // opening of the handle and this line.
    ++g_openSessions;
}

Session::~Session()
{
    // Closing and uncounting happen under one lock, so a restart in devices() cannot come between
    // them. The destructor waits if another thread is scanning.
    std::lock_guard guard(saneLock());
    if (const SaneApi* api = sane(nullptr))
        api->close(m_handle);
    --g_openSessions;
}

// The index of an active option, or -1 when it is missing or inactive, so callers treat both
// alike. Setting one option can switch others on or off, so the index is looked up at each call
// and not kept.
int Session::optionIndex(const char* option) const
{
    const SaneApi* api = sane(nullptr);
    if (!api)
        return -1;
    // Option 0 holds the number of options in SANE, so the search begins at 1; a null descriptor
    // marks the end.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = api->descriptor(m_handle, i);
        if (!d)
            return -1;
        if (d->name && std::strcmp(d->name, option) == 0)
            return SANE_OPTION_IS_ACTIVE(d->cap) ? i : -1;
    }
}

bool Session::hasOption(const char* option) const
{
    std::lock_guard guard(saneLock());
    return optionIndex(option) >= 0;
}

// Empty when the option is missing, is not a string or has no fixed list of values.
QStringList Session::choices(const char* option) const
{
    std::lock_guard guard(saneLock());
    const int i = optionIndex(option);
    if (i < 0)
        return {};
    const SANE_Option_Descriptor* d = sane(nullptr)->descriptor(m_handle, i);
    QStringList result;
    // The list of strings ends with a null pointer.
    if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (int k = 0; d->constraint.string_list[k]; ++k)
            result << QString::fromUtf8(d->constraint.string_list[k]);
    return result;
}

QString Session::stringValue(const char* option) const
{
    std::lock_guard guard(saneLock());
    const int i = optionIndex(option);
    if (i < 0)
        return {};
    const SaneApi* api = sane(nullptr);
    const SANE_Option_Descriptor* d = api->descriptor(m_handle, i);
    if (d->type != SANE_TYPE_STRING || d->size <= 0)
        return {};
    // One zero byte more than the option's size, so the text is terminated even when the device
    // fills the whole buffer.
    QByteArray buffer(d->size + 1, '\0');
    if (api->control(m_handle, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    return QString::fromUtf8(buffer.constData());
}

bool Session::setStringValue(const char* option, const QString& value)
{
    std::lock_guard guard(saneLock());
    const int i = optionIndex(option);
    if (i < 0)
        return false;
    const SaneApi* api = sane(nullptr);
    const SANE_Option_Descriptor* d = api->descriptor(m_handle, i);
    if (d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    QByteArray buffer = value.toUtf8();
    // The option's size includes the closing zero: with size 8, a value of 7 UTF-8 bytes fits and
    // one of 8 is refused, not cut short.
    if (buffer.size() >= d->size)
        return false;
    // Padded with zeros to the full size, as the backend may read that many bytes.
    buffer.resize(d->size, '\0');
    return api->control(m_handle, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) == SANE_STATUS_GOOD;
}

// NaN stands for "no number": the option is missing, inactive, of another type or could not be
// read. Test it with std::isnan, since NaN equals nothing.
double Session::numberValue(const char* option) const
{
    std::lock_guard guard(saneLock());
    const int i = optionIndex(option);
    if (i < 0)
        return std::numeric_limits<double>::quiet_NaN();
    const SaneApi* api = sane(nullptr);
    const SANE_Option_Descriptor* d = api->descriptor(m_handle, i);
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < SANE_Int(sizeof(SANE_Word)))
        return std::numeric_limits<double>::quiet_NaN();
    // An option may be an array, and the backend writes all of it, so the buffer has the full size
    // though only the first word is used.
    std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word));
    if (api->control(m_handle, i, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return std::numeric_limits<double>::quiet_NaN();
    // Fixed-point words have 16 fractional bits: 5570560 / 65536 is 85.0.
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(words[0]) : double(words[0]);
}

bool Session::setNumberValue(const char* option, double value)
{
    std::lock_guard guard(saneLock());
    const int i = optionIndex(option);
    if (i < 0)
        return false;
    const SaneApi* api = sane(nullptr);
    const SANE_Option_Descriptor* d = api->descriptor(m_handle, i);
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || !SANE_OPTION_IS_SETTABLE(d->cap)
        || d->size < SANE_Int(sizeof(SANE_Word)))
        return false;
    std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word));
    // Whole-number options get the nearest integer, so 299.6 becomes 300; fixed-point ones keep
    // the fraction to 1/65536.
    const SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(std::lround(value));
    // In an array option each element gets the same value: a size of 1024 bytes is 256 words, all
    // alike.
    std::fill(words.begin(), words.end(), word);
    SANE_Int info = 0;
    // A backend may accept a value and round it, which still counts as success; numberValue()
    // tells what was really set.
    return api->control(m_handle, i, SANE_ACTION_SET_VALUE, words.data(), &info) == SANE_STATUS_GOOD;
}

// Values to offer for a numeric option; empty when it is missing or has neither a list nor a
// range.
QList<double> Session::numberChoices(const char* option) const
{
    std::lock_guard guard(saneLock());
    const int i = optionIndex(option);
    if (i < 0)
        return {};
    const SANE_Option_Descriptor* d = sane(nullptr)->descriptor(m_handle, i);
    const auto number = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); };
    QList<double> result;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        // Word 0 of the list is its length, so the values run from 1 up to and including that
        // number.
        for (SANE_Word k = 1; k <= d->constraint.word_list[0]; ++k)
            result << number(d->constraint.word_list[k]);
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        // A range offers the usual resolutions within it.
        const double min = number(d->constraint.range->min), max = number(d->constraint.range->max);
        // A range of 50 to 300 offers 75, 100, 150, 200 and 300.
        for (const double v : { 75.0, 100.0, 150.0, 200.0, 300.0, 400.0, 600.0, 1200.0 })
            if (v >= min && v <= max)
                result << v;
        // A range that holds none of these, such as 1300 to 2400, offers its minimum, so a valid
        // range never gives an empty list.
        if (result.isEmpty())
            result << min;
    }
    return result;
}

// On false, *min and *max are left as they were, which maximumArea() relies on.
bool Session::numberRange(const char* option, double* min, double* max) const
{
    std::lock_guard guard(saneLock());
    const int i = optionIndex(option);
    if (i < 0)
        return false;
    const SANE_Option_Descriptor* d = sane(nullptr)->descriptor(m_handle, i);
    if (d->constraint_type != SANE_CONSTRAINT_RANGE)
        return false;
    const auto number = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); };
    *min = number(d->constraint.range->min);
    *max = number(d->constraint.range->max);
    return true;
}

// The far corner comes from the upper limits of the bottom-right options, the near one from the
// lower limits of the top-left options. With br-x up to 215 and br-y up to 297 and top-left
// starting at 0, the area is (0, 0) to (215, 297). Without both bottom-right ranges the result is
// a null rectangle.
QRectF Session::maximumArea() const
{
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!numberRange(SANE_NAME_SCAN_BR_X, &x0, &x1) || !numberRange(SANE_NAME_SCAN_BR_Y, &y0, &y1))
        return {};
    double lx = 0, ly = 0, unused = 0;
    // The results are not tested: where a top-left option has no range, lx or ly stays 0.
    numberRange(SANE_NAME_SCAN_TL_X, &lx, &unused);
    numberRange(SANE_NAME_SCAN_TL_Y, &ly, &unused);
    return QRectF(QPointF(lx, ly), QPointF(x1, y1));
}

QRectF Session::area() const
{
    const double l = numberValue(SANE_NAME_SCAN_TL_X), t = numberValue(SANE_NAME_SCAN_TL_Y);
    const double r = numberValue(SANE_NAME_SCAN_BR_X), b = numberValue(SANE_NAME_SCAN_BR_Y);
    // One unreadable edge makes the whole area null, since the other three mean nothing without
    // it.
    if (std::isnan(l) || std::isnan(t) || std::isnan(r) || std::isnan(b))
        return {};
    return QRectF(QPointF(l, t), QPointF(r, b));
}

bool Session::setArea(const QRectF& mm)
{
    bool ok = setNumberValue(SANE_NAME_SCAN_TL_X, mm.left());
    // The call stands before "&& ok" so that it is made even after an earlier edge failed. All
    // four edges are tried, and false can therefore mean that some were changed.
    ok = setNumberValue(SANE_NAME_SCAN_TL_Y, mm.top()) && ok;
    ok = setNumberValue(SANE_NAME_SCAN_BR_X, mm.right()) && ok;
    ok = setNumberValue(SANE_NAME_SCAN_BR_Y, mm.bottom()) && ok;
    return ok;
}

// Holds the lock for the whole scan, so other SANE calls from other threads wait until it ends.
// For this reason cancelling goes through the atomic flag, which needs no lock. A null image means
// failure, with the reason in *error.
QImage Session::scan(QString* error, bool preview, const std::atomic<bool>* cancel)
{
    std::lock_guard guard(saneLock());
    QString problem;
    const SaneApi* api = sane(&problem);
    if (!api) {
        if (error)
            *error = problem;
        return {};
    }
    const bool hasPreview = optionIndex(SANE_NAME_PREVIEW) >= 0;
    if (hasPreview) {
        // Written for full scans too, so that a preview setting left on does not carry over.
        SANE_Word on = preview ? SANE_TRUE : SANE_FALSE;
        api->control(m_handle, optionIndex(SANE_NAME_PREVIEW), SANE_ACTION_SET_VALUE, &on, nullptr);
    }
    QImage image = readImage(error, cancel);
    // SANE needs this after each scan, finished or not, before the device takes new settings.
    // Placed here, it covers every way out of readImage().
    api->cancel(m_handle);
    if (hasPreview && preview) {
        SANE_Word off = SANE_FALSE;
        api->control(m_handle, optionIndex(SANE_NAME_PREVIEW), SANE_ACTION_SET_VALUE, &off, nullptr);
    }
    return image;
}

// Expects the lock to be held and leaves sane_cancel to scan(). Grey and colour data come as one
// frame and return at once; separate colour frames are merged into one image, with a new
// sane_start for each.
QImage Session::readImage(QString* error, const std::atomic<bool>* cancel)
{
    const SaneApi* api = sane(nullptr);
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    // Up to three frames (one a colour for three-pass scanners).
    QImage image;
    int width = 0;
    for (int frame = 0; frame < 3; ++frame) {
        SANE_Status status = api->start(m_handle);
        if (status != SANE_STATUS_GOOD)
            return fail(QStringLiteral("The scan could not start: %1").arg(statusText(api, status)));
        // Read after sane_start, when the values describe the frame actually coming; before it
        // they are only an estimate.
        SANE_Parameters p {};
        status = api->parameters(m_handle, &p);
        if (status != SANE_STATUS_GOOD)
            return fail(statusText(api, status));
        // The positive bytes_per_line is needed for the division below; the upper bounds keep the
        // row sizes within reason.
        if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16)
            || p.pixels_per_line > 100000 || p.bytes_per_line > 1000000)
            return fail(QStringLiteral("The scanner sends images this program cannot read."));
        // The data, bounded (a page at 1200 dots per inch in colour fits).
        constexpr qsizetype kMaximumBytes = qsizetype(1) << 31;
        QByteArray data;
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        for (;;) {
            // Looked at between reads, so a cancel takes effect once the read in progress returns.
            if (cancel && cancel->load())
                return fail(QStringLiteral("The scan was cancelled."));
            SANE_Int length = 0;
            status = api->read(
                m_handle, reinterpret_cast<SANE_Byte*>(buffer.data()), SANE_Int(buffer.size()), &length);
            // The end of this frame, not of the scan: p.last_frame tells whether another follows.
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD)
                return fail(QStringLiteral("The scan failed: %1").arg(statusText(api, status)));
            // Tested before appending, so the buffer never grows past the limit.
            if (data.size() + length > kMaximumBytes)
                return fail(QStringLiteral("The scan is too large."));
            data.append(buffer.constData(), length);
        }
        // The height is taken from the data received, as a scanner may not know it beforehand. An
        // incomplete last row is dropped: 1000 bytes at 300 a row give 3 lines.
        const int lines = int(data.size() / p.bytes_per_line);
        if (lines <= 0)
            return fail(QStringLiteral("The scanner sent no image."));
        width = p.pixels_per_line;
        // One sample as 0 to 255, whatever the depth. channels is the number of interleaved
        // samples per pixel: 3 for a colour row, 1 otherwise.
        const auto sample = [&](const uchar* row, int x, int channel, int channels) -> int {
            if (p.depth == 8)
                return row[x * channels + channel];
            if (p.depth == 16) {
                const uchar* at = row + 2 * (x * channels + channel);
                // SANE sends 16-bit samples in the machine's byte order; the high byte is kept, so
                // 0xABCD gives 0xAB.
                return qFromUnaligned<quint16>(at) >> 8;
            }
            // One bit: 1 is black.
            const int bit = x * channels + channel;
            // The leftmost pixel is the highest bit: bit 10 is in byte 1, shifted right by 5.
            return (row[bit / 8] >> (7 - bit % 8)) & 1 ? 0 : 255;
        };
        if (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) {
            const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
            // The row must hold all its samples, or sample() would read past it. At depth 8 in
            // colour, 100 pixels need 2400 bits, so at least 300 bytes.
            if (qint64(p.depth) * channels * width > qint64(p.bytes_per_line) * 8)
                return fail(QStringLiteral("The scanner sends images this program cannot read."));
            image = QImage(width, lines, QImage::Format_RGB32);
            for (int y = 0; y < lines; ++y) {
                const auto* row
                    = reinterpret_cast<const uchar*>(data.constData()) + qsizetype(y) * p.bytes_per_line;
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                // Grey puts its one sample into all three colours.
                for (int x = 0; x < width; ++x)
                    out[x] = channels == 3
                        ? qRgb(sample(row, x, 0, 3), sample(row, x, 1, 3), sample(row, x, 2, 3))
                        : qRgb(sample(row, x, 0, 1), sample(row, x, 0, 1), sample(row, x, 0, 1));
            }
            return image;
        }
        // One colour of three.
        if (qint64(p.depth) * width > qint64(p.bytes_per_line) * 8)
            return fail(QStringLiteral("The scanner sends images this program cannot read."));
        // The first colour frame fixes the size. Black has all colour bits zero and full alpha, so
        // each frame can be put in with OR.
        if (image.isNull()) {
            image = QImage(width, lines, QImage::Format_RGB32);
            image.fill(Qt::black);
        }
        // The place of the colour in a QRgb (0xAARRGGBB); a frame neither red nor green goes to
        // blue.
        const int shift = p.format == SANE_FRAME_RED ? 16 : p.format == SANE_FRAME_GREEN ? 8 : 0;
        // A later frame may be shorter or longer than the first; only the common part is merged.
        for (int y = 0; y < std::min(lines, image.height()); ++y) {
            const auto* row
                = reinterpret_cast<const uchar*>(data.constData()) + qsizetype(y) * p.bytes_per_line;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            // A red sample of 0x80 turns 0xFF000000 into 0xFF800000; green and blue then fill
            // their own bits.
            for (int x = 0; x < std::min(width, image.width()); ++x)
                out[x] |= QRgb(sample(row, x, 0, 1)) << shift;
        }
        if (p.last_frame)
            return image;
    }
    // Reached after three colour frames even if the last was not marked as such.
    return image;
}

} // namespace VRL_Sane
