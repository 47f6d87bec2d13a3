// Speech into AIFF files: the file format, a real rendition, and the
// renditions that must leave no file behind.
#include "platform/text/SpeechSynthesizer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

using plat::SpeechSynthesizer;

namespace {

quint32 be32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8
        | quint32(quint8(b[at + 3]));
}

// The sample rate stored as an 80-bit extended number.
double extendedAt(const QByteArray& b, int at)
{
    const int exponent = (int(quint8(b[at]) & 0x7f) << 8 | quint8(b[at + 1])) - 16383;
    quint64 mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | quint8(b[at + 2 + i]);
    return std::ldexp(double(mantissa), exponent - 63);
}

bool waitForEnd(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(60000);
}

} // namespace

TEST(SpeechSynthesizer, AiffLayoutForKnownSamples)
{
    for (int rate : { 8000, 22050, 44100 }) {
        SCOPED_TRACE(rate);
        const std::vector<short> samples { 0, 1, -1, 32767, -32768 };
        const QByteArray data = plat::aiffFileData(samples, rate);
        ASSERT_EQ(data.size(), 12 + 26 + 16 + 10);
        EXPECT_EQ(data.left(4), "FORM");
        EXPECT_EQ(be32(data, 4), quint32(data.size() - 8));
        EXPECT_EQ(data.mid(8, 4), "AIFF");
        EXPECT_EQ(data.mid(12, 4), "COMM");
        EXPECT_EQ(be32(data, 16), 18u);
        EXPECT_EQ(quint8(data[21]), 1); // mono
        EXPECT_EQ(be32(data, 22), 5u); // frames
        EXPECT_EQ(quint8(data[27]), 16); // bits
        EXPECT_EQ(extendedAt(data, 28), double(rate));
        EXPECT_EQ(data.mid(38, 4), "SSND");
        EXPECT_EQ(be32(data, 42), 8u + 10u);
        // Big-endian samples after offset and block size.
        EXPECT_EQ(data.mid(54), QByteArray::fromHex("00000001ffff7fff8000"));
    }
    // 44,100 Hz is the classic 400E AC44 0000 0000 0000.
    EXPECT_EQ(plat::aiffFileData({}, 44100).mid(28, 10).toHex(), "400eac44000000000000");
}

TEST(SpeechSynthesizer, SpeaksIntoAFileAndFailsWithoutLeavingOne)
{
    if (!SpeechSynthesizer::isAvailable())
        GTEST_SKIP() << "no speech engine data on this system";
    QTemporaryDir dir;
    SpeechSynthesizer speaker;
    QSignalSpy spy(&speaker, &SpeechSynthesizer::didFinishSpeaking);

    const QString path = dir.filePath(QStringLiteral("hello.aiff"));
    ASSERT_TRUE(speaker.startSpeakingToFile(QStringLiteral("Hello world, this is a test."), path));
    // One rendition at a time per synthesizer.
    EXPECT_FALSE(
        speaker.startSpeakingToFile(QStringLiteral("again"), dir.filePath(QStringLiteral("b.aiff"))));
    ASSERT_TRUE(waitForEnd(spy));
    EXPECT_TRUE(spy.takeFirst().at(0).toBool());
    EXPECT_FALSE(speaker.isSpeaking());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    ASSERT_GT(data.size(), 54);
    EXPECT_EQ(data.mid(8, 4), "AIFF");
    const quint32 frames = be32(data, 22);
    // About a second or more of speech, and the file holds every frame.
    EXPECT_GT(frames / extendedAt(data, 28), 0.8);
    EXPECT_EQ(quint32(data.size()), 54 + frames * 2);

    // A folder that does not exist: the rendition ends unfinished, no file.
    const QString nowhere = dir.filePath(QStringLiteral("missing/out.aiff"));
    ASSERT_TRUE(speaker.startSpeakingToFile(QStringLiteral("Hello"), nowhere));
    ASSERT_TRUE(waitForEnd(spy));
    const auto failed = spy.takeFirst();
    EXPECT_FALSE(failed.at(0).toBool());
    EXPECT_FALSE(failed.at(1).toString().isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));

    // Stopped at once: unfinished, no file.
    const QString stopped = dir.filePath(QStringLiteral("stopped.aiff"));
    ASSERT_TRUE(speaker.startSpeakingToFile(QStringLiteral("word ").repeated(200), stopped));
    speaker.stopSpeaking();
    ASSERT_TRUE(waitForEnd(spy));
    EXPECT_FALSE(spy.takeFirst().at(0).toBool());
    EXPECT_FALSE(QFile::exists(stopped));
}
