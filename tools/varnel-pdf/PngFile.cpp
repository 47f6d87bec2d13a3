/*
 * Encodes an image as a PNG stream row by row, so that beside the pixels only one filtered row and
 * a 64 KiB output buffer are held. The rows go through zlib, and each time the buffer fills it
 * leaves as one IDAT chunk. Chunk framing and the record of failed writes sit in one helper, whose
 * state the row loops check to stop early. Another helper owns the zlib state and releases it on
 * every return path.
 */
#include "PngFile.h"

#include <QFile>
#include <cstring>
#include <limits>
#include <vector>
#include <zlib.h>

namespace {

// Stores the highest byte first, as PNG requires, whatever the machine's own order: 600 becomes 00
// 00 02 58.
void putBig32(unsigned char* at, quint32 v)
{
    at[0] = uchar(v >> 24);
    at[1] = uchar(v >> 16);
    at[2] = uchar(v >> 8);
    at[3] = uchar(v);
}

// Writes chunks (length, type, data, CRC of type and data) to the file;
// remembers whether every write went through.
class Chunks
{
public:
    explicit Chunks(QFile& file)
        : m_file(file)
    {
    }
    // After one failed or short write m_ok stays false, and later calls write nothing.
    void put(const char* bytes, qint64 size) { m_ok = m_ok && m_file.write(bytes, size) == size; }
    void chunk(const char type[4], const unsigned char* data, size_t size)
    {
        unsigned char head[8], tail[4];
        putBig32(head, quint32(size));
        std::memcpy(head + 4, type, 4);
        // The sum starts at the type, 4 bytes into the head, because PNG leaves the length out of
        // it.
        uLong crc = crc32_z(crc32(0, nullptr, 0), head + 4, 4);
        if (size > 0) // (no data: crc32 would start over)
            crc = crc32_z(crc, data, size);
        putBig32(tail, quint32(crc));
        put(reinterpret_cast<const char*>(head), 8);
        put(reinterpret_cast<const char*>(data), qint64(size));
        put(reinterpret_cast<const char*>(tail), 4);
    }
    bool ok() const { return m_ok; }

private:
    QFile& m_file;
    bool m_ok = true;
};

struct Deflater
{
    // Must stay declared before ready, whose initializer uses it. The zeroed fields make zlib use
    // its default allocator.
    z_stream z {};
    bool ready = deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK;
    ~Deflater()
    {
        if (ready)
            deflateEnd(&z);
    }
};

} // namespace

bool writePng(const QImage& source, const QString& path, QString* error)
{
    auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QImage image
        = source.format() == QImage::Format_RGB888 ? source : source.convertToFormat(QImage::Format_RGB888);
    // Also catches a conversion that failed. This and the width check come before the file is
    // opened, so neither failure truncates an existing file.
    if (image.isNull())
        return failed(QStringLiteral("the image is empty"));
    const int width = image.width(), height = image.height();
    // QImage pads its rows to 4 bytes, so this is not the row stride: a width of 5 gives 15 bytes
    // here but 16 in memory.
    const size_t rowBytes = size_t(width) * 3;
    if (rowBytes + 1 > size_t(std::numeric_limits<uInt>::max()))
        return failed(QStringLiteral("the image is too wide"));

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed(file.errorString());
    Chunks out(file);
    out.put("\x89PNG\r\n\x1a\n", 8);
    unsigned char header[13];
    putBig32(header, quint32(width));
    putBig32(header + 4, quint32(height));
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, no interlace
    out.chunk("IHDR", header, sizeof header);
    // Optional, but PNG wants it before the first IDAT. 300 dpi is about 11811 pixels per metre.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        unsigned char density[9];
        putBig32(density, quint32(image.dotsPerMeterX()));
        putBig32(density + 4, quint32(image.dotsPerMeterY()));
        density[8] = 1; // per metre
        out.chunk("pHYs", density, sizeof density);
    }

    Deflater d;
    if (!d.ready)
        return failed(QStringLiteral("cannot start compressing"));
    std::vector<unsigned char> row(rowBytes + 1), compressed(size_t(1) << 16);
    z_stream& z = d.z;
    // Skips an empty buffer, so no IDAT of length zero is written, then makes the whole buffer
    // free again.
    auto putCompressed = [&] {
        const size_t used = compressed.size() - z.avail_out;
        if (used > 0)
            out.chunk("IDAT", compressed.data(), used);
        z.next_out = compressed.data();
        z.avail_out = uInt(compressed.size());
    };
    z.next_out = compressed.data();
    z.avail_out = uInt(compressed.size());
    row[0] = 1; // each byte less the same sample of the pixel to its left
    for (int y = 0; y < height && out.ok(); ++y) {
        const uchar* s = image.constScanLine(y);
        // The first pixel has no left neighbour and is stored as it is. Later differences wrap
        // modulo 256: a sample of 5 after 10 becomes 251.
        std::memcpy(&row[1], s, 3);
        for (size_t i = 3; i < rowBytes; ++i)
            row[i + 1] = uchar(s[i] - s[i - 3]);
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        // deflate() may stop with input left when the output is full. Emptying the buffer at once
        // means each call starts with room to write.
        while (z.avail_in > 0) {
            if (deflate(&z, Z_NO_FLUSH) != Z_OK)
                return failed(QStringLiteral("compressing the image failed"));
            if (z.avail_out == 0)
                putCompressed();
        }
    }
    // Z_OK here means that more output is waiting, so the buffer is emptied, full or not, until
    // the stream ends.
    for (int r = Z_OK; r != Z_STREAM_END && out.ok();) {
        r = deflate(&z, Z_FINISH);
        if (r != Z_OK && r != Z_STREAM_END)
            return failed(QStringLiteral("compressing the image failed"));
        putCompressed();
    }
    out.chunk("IEND", nullptr, 0);
    file.close();
    // Buffered bytes may reach the file only in close(), so its error is checked afterwards.
    if (!out.ok() || file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    return true;
}
