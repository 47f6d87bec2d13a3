/*
 * Turns text into 16-bit samples with eSpeak NG and sends them to a sound device or an AIFF file.
 * Both public start methods lead to start(), which makes a Job and runs a worker. The worker holds
 * the engine mutex while the engine hands blocks of samples to collect(); spoken samples go
 * straight to the device, a file's samples gather in a vector that is written once the mutex is
 * released. The pointers in the two library tables are called after load() has succeeded. The
 * outcome returns as a queued call on the object's thread, which clears m_speaking and emits
 * didFinishSpeaking.
 */
#include "platform/text/SpeechSynthesizer.h"

#include "platform/base/Dispatch.h"
#include "platform/base/SharedLibrary.h"

#include <QMetaObject>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

#include <espeak-ng/speak_lib.h>
#include <pcaudiolib/audio.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// The engine's library, opened the first time speech is asked for.
struct EngineApi
{
    decltype(&espeak_Initialize) initialize = nullptr;
    decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
    decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
    decltype(&espeak_Synth) synth = nullptr;
};

// engineSampleRate() is the gate to these pointers: a rate above 0 means the library was loaded
// and the engine initialized.
EngineApi engineApi;

SharedLibrary& engineLibrary()
{
    // Pairs each symbol name with the pointer meant to receive it. Another engine call needs both
    // a field in EngineApi and an entry here.
    static SharedLibrary library(QStringLiteral(VARNEL_ESPEAK_LIBRARY), QStringLiteral("Speech (eSpeak NG)"),
        {
            SharedLibrary::function("espeak_Initialize", engineApi.initialize),
            SharedLibrary::function("espeak_SetSynthCallback", engineApi.setSynthCallback),
            SharedLibrary::function("espeak_SetVoiceByName", engineApi.setVoiceByName),
            SharedLibrary::function("espeak_Synth", engineApi.synth),
        });
    return library;
}

// The audio library the engine plays through, opened the first time text is
// spoken aloud.
struct AudioApi
{
    decltype(&create_audio_device_object) create = nullptr;
    decltype(&audio_object_open) open = nullptr;
    decltype(&audio_object_write) write = nullptr;
    decltype(&audio_object_drain) drain = nullptr;
    decltype(&audio_object_flush) flush = nullptr;
    decltype(&audio_object_close) close = nullptr;
    decltype(&audio_object_destroy) destroy = nullptr;
    decltype(&audio_object_strerror) strerror = nullptr;
};

// AudioDevice::openAt() loads the library before it uses these, so a rendition into a file leaves
// them untouched.
AudioApi audioApi;

SharedLibrary& audioLibrary()
{
    static SharedLibrary library(QStringLiteral(VARNEL_PCAUDIO_LIBRARY),
        QStringLiteral("Audio output (pcaudiolib)"),
        {
            SharedLibrary::function("create_audio_device_object", audioApi.create),
            SharedLibrary::function("audio_object_open", audioApi.open),
            SharedLibrary::function("audio_object_write", audioApi.write),
            SharedLibrary::function("audio_object_drain", audioApi.drain),
            SharedLibrary::function("audio_object_flush", audioApi.flush),
            SharedLibrary::function("audio_object_close", audioApi.close),
            SharedLibrary::function("audio_object_destroy", audioApi.destroy),
            SharedLibrary::function("audio_object_strerror", audioApi.strerror),
        });
    return library;
}

// The default audio output, open for 16-bit mono samples at rate; none with
// the reason when no device takes them.
struct AudioDevice
{
    audio_object* object = nullptr;
    // Kept apart from object because a device can be created and then refuse to open; it must then
    // be destroyed but not closed.
    bool open = false;

    ~AudioDevice()
    {
        if (open)
            audioApi.close(object);
        if (object)
            audioApi.destroy(object);
    }

    // Returns an empty string on success, otherwise a sentence for the user. After a failure the
    // destructor still releases whatever was created.
    QString openAt(int rate)
    {
        const QString prefix = QStringLiteral("No audio device can play the speech");
        if (!audioLibrary().load())
            return prefix + QStringLiteral(": ") + audioLibrary().errorString();
        object = audioApi.create(nullptr, "Speech", "Text spoken aloud");
        if (!object)
            return prefix + QStringLiteral(" (no sound server or sound card was found).");
        // The format has to match what collect() writes: one channel of 16-bit samples at the
        // engine's own rate.
        const int error = audioApi.open(object, AUDIO_OBJECT_FORMAT_S16LE, uint32_t(rate), 1);
        if (error != 0) {
            // The library may have no text for an error, so a null or empty answer falls back to
            // the number, as in "(error 5)".
            const char* why = audioApi.strerror(object, error);
            return prefix + QStringLiteral(" (")
                + (why && *why ? QString::fromLocal8Bit(why) : QStringLiteral("error %1").arg(error))
                + QStringLiteral(").");
        }
        open = true;
        return {};
    }
};

// The engine keeps its state in globals: one rendition at a time.
std::mutex& engineMutex()
{
    static std::mutex mutex;
    return mutex;
}

struct Rendition
{
    // Borrowed pointers: the vector, the stop flag and the device belong to the worker and its
    // Job, and must outlive the synth call.
    std::vector<short>* samples = nullptr;
    const std::atomic<bool>* stop = nullptr;
    // Spoken aloud: samples go to the device as they come.
    AudioDevice* device = nullptr;
    bool deviceFailed = false;
};

// Runs inside the engine's synth call, on the worker's thread. It finds its Rendition through the
// user data given to synth, and its return value decides whether the engine goes on (0) or stops
// (1).
int collect(short* wav, int count, espeak_EVENT* events)
{
    auto* rendition = events ? static_cast<Rendition*>(events->user_data) : nullptr;
    if (!rendition)
        return 0;
    // The engine passes a null wav when it has no more sound, so that case skips both branches.
    // The device takes a size in bytes: 1000 samples are written as 2000 bytes.
    if (wav && count > 0 && rendition->device) {
        if (!rendition->stop->load()
            && audioApi.write(rendition->device->object, wav, size_t(count) * sizeof(short)) != 0)
            rendition->deviceFailed = true;
    } else if (wav && count > 0) {
        rendition->samples->insert(rendition->samples->end(), wav, wav + count);
    }
    if (rendition->deviceFailed)
        return 1;
    // Non-zero asks the engine to stop.
    return rendition->stop->load() ? 1 : 0;
}

// The sample rate of the engine, started once; 0 when it cannot run here
// (its library or data missing). Called with the engine mutex held.
int engineSampleRate()
{
    // -1 means not tried yet. A failure is stored as 0 and not tried again, so the answer holds
    // for the life of the process.
    static int rate = -1;
    if (rate < 0) {
        if (!engineLibrary().load()) {
            rate = 0;
            return rate;
        }
        // Synchronous mode makes the later synth call return after its last callback, which lets
        // the Rendition live on the worker's stack. The result is the sample rate, or a negative
        // number on failure.
        const int r = engineApi.initialize(AUDIO_OUTPUT_SYNCHRONOUS, 500, nullptr, 0);
        rate = r > 0 ? r : 0;
        if (rate > 0) {
            engineApi.setSynthCallback(collect);
            // The default voice: the engine's own default language.
            engineApi.setVoiceByName("en");
        }
    }
    return rate;
}

// Shifts rather than copies memory, so the bytes come out the same on any host: 18 gives 00 00 00
// 12 in hex.
void putBigEndian32(QByteArray& out, quint32 v)
{
    const char b[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    out.append(b, 4);
}

void putBigEndian16(QByteArray& out, quint16 v)
{
    const char b[2] = { char(v >> 8), char(v) };
    out.append(b, 2);
}

// An 80-bit IEEE extended number, as AIFF stores the sample rate.
void putExtended(QByteArray& out, double value)
{
    unsigned char bytes[10] = {};
    if (value > 0) {
        int exponent = 0;
        double mantissa = std::frexp(value, &exponent); // value = mantissa * 2^exponent, 0.5 <= m < 1
        // The format wants a mantissa from 1 up to 2, twice what frexp gives, hence exponent - 1.
        // For 22050 frexp gives exponent 15, so biased is 16397, bytes 40 0D in hex.
        const int biased = exponent - 1 + 16383;
        bytes[0] = static_cast<unsigned char>((biased >> 8) & 0x7f);
        bytes[1] = static_cast<unsigned char>(biased & 0xff);
        // Scaling by 2^64 puts the leading 1 in the top bit, which this format stores explicitly.
        // For 22050 the mantissa bytes begin AC 44, and the rest are zero.
        const auto bits = static_cast<quint64>(std::ldexp(mantissa, 64));
        for (int i = 0; i < 8; ++i)
            bytes[2 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    }
    out.append(reinterpret_cast<const char*>(bytes), 10);
}

} // namespace

QByteArray aiffFileData(const std::vector<short>& samples, int sampleRate)
{
    const auto frames = static_cast<quint32>(samples.size());
    const quint32 soundBytes = frames * 2;
    QByteArray out;
    // 54 is everything before the samples: 12 bytes of FORM header, 26 of COMM chunk and 16 of
    // SSND header.
    out.reserve(int(54 + soundBytes));
    out.append("FORM", 4);
    // A chunk's size leaves out its own 8-byte header. With 100 samples, soundBytes is 200, FORM
    // holds 246, SSND holds 208 and the file is 254 bytes long.
    putBigEndian32(out, 4 + (8 + 18) + (8 + 8 + soundBytes));
    out.append("AIFF", 4);
    out.append("COMM", 4);
    putBigEndian32(out, 18);
    putBigEndian16(out, 1); // channels
    putBigEndian32(out, frames);
    putBigEndian16(out, 16); // bits per sample
    putExtended(out, sampleRate);
    out.append("SSND", 4);
    putBigEndian32(out, 8 + soundBytes);
    putBigEndian32(out, 0); // offset
    putBigEndian32(out, 0); // block size
    for (short s : samples)
        putBigEndian16(out, static_cast<quint16>(s));
    return out;
}

// Shared by the object and its worker. A new one is made for each rendition, so a stop meant for
// an earlier one cannot reach the next.
struct SpeechSynthesizer::Job
{
    std::atomic<bool> stop { false };
    QThread* thread = nullptr;
};

SpeechSynthesizer::SpeechSynthesizer(QObject* parent)
    : QObject(parent)
{
}

SpeechSynthesizer::~SpeechSynthesizer()
{
    // The flag is set before the wait, so collect() ends the rendition early. A QThread must not
    // be deleted while it runs.
    if (m_job && m_job->thread) {
        m_job->stop = true;
        m_job->thread->wait();
        delete m_job->thread;
    }
}

bool SpeechSynthesizer::isAvailable()
{
    // engineSampleRate() starts the engine on its first call and keeps its result in a plain
    // static, so it needs the lock.
    std::lock_guard lock(engineMutex());
    return engineSampleRate() > 0;
}

QString SpeechSynthesizer::unavailableReason()
{
    std::lock_guard lock(engineMutex());
    if (engineSampleRate() > 0)
        return {};
    // A rate of 0 has two causes. If the library does load, the engine itself failed to start.
    if (!engineLibrary().load())
        return engineLibrary().errorString();
    return QStringLiteral("Speech (eSpeak NG) cannot be used: its voice data was not found.");
}

void SpeechSynthesizer::stopSpeaking()
{
    // Returns at once: the engine notices at its next block, and isSpeaking() stays true until the
    // queued result arrives.
    if (m_job)
        m_job->stop = true;
}

bool SpeechSynthesizer::startSpeakingToFile(const QString& text, const QString& path)
{
    // start() reads an empty path as "speak aloud", so it must not get through here. Empty text is
    // accepted and gives a file of 54 header bytes without samples.
    if (path.isEmpty())
        return false;
    return start(text, path);
}

bool SpeechSynthesizer::startSpeaking(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    return start(text, {});
}

// An empty path speaks aloud.
bool SpeechSynthesizer::start(const QString& text, const QString& path)
{
    if (m_speaking.load() || !isAvailable())
        return false;
    // m_speaking is cleared by the queued call, which can run just before the old worker has
    // returned. Its thread is therefore waited for and deleted before m_job is replaced.
    if (m_job && m_job->thread) {
        m_job->thread->wait();
        delete m_job->thread;
    }
    auto job = std::make_shared<Job>();
    m_job = job;
    m_speaking = true;
    QPointer<SpeechSynthesizer> self(this);
    job->thread = Dispatch::qthread("Speaking", [self, job, text, path] {
        bool finished = false;
        QString error;
        // A failure (the samples of a long text outgrowing memory) ends the
        // speech as one that could not be written: the caller is told.
        const bool ran = Dispatch::guard(
            "Speaking",
            [&] {
                std::vector<short> samples;
                const bool aloud = path.isEmpty();
                // Declared outside the locked block, so the device is closed after the engine
                // mutex is released.
                AudioDevice device;
                int rate = 0;
                {
                    std::lock_guard lock(engineMutex());
                    rate = engineSampleRate();
                    if (aloud && rate > 0)
                        error = device.openAt(rate);
                    Rendition rendition { &samples, &job->stop, aloud ? &device : nullptr };
                    const QByteArray utf8 = text.toUtf8();
                    // The size counts the terminating zero: "hello" is passed as 6 bytes. A device
                    // that failed to open has set error, so the engine is not run for it.
                    if (rate > 0 && !utf8.isEmpty() && error.isEmpty())
                        engineApi.synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                            espeakCHARS_UTF8, nullptr, &rendition);
                    // Flushing drops sound still queued, so a stop is heard quickly; draining
                    // waits until it has played. Both happen under the mutex, so the next
                    // rendition does not talk over this one.
                    if (aloud && device.open) {
                        if (job->stop.load() || rendition.deviceFailed)
                            audioApi.flush(device.object);
                        else
                            audioApi.drain(device.object);
                    }
                    if (rendition.deviceFailed)
                        error = QStringLiteral("The audio device stopped playing the speech.");
                }
                // A stopped rendition ends with finished false and an empty error, which tells it
                // apart from a failure.
                finished = !job->stop.load() && rate > 0 && error.isEmpty();
                if (finished && !aloud) {
                    // QSaveFile writes beside the target and replaces it on commit, so a failure
                    // here leaves an existing file as it was.
                    QSaveFile file(path);
                    if (!file.open(QIODevice::WriteOnly) || file.write(aiffFileData(samples, rate)) < 0
                        || !file.commit()) {
                        finished = false;
                        error = file.errorString();
                    }
                }
            },
            &error);
        // finished may already be true when an exception comes, for instance while the AIFF bytes
        // are being built.
        if (!ran)
            finished = false;
        QMetaObject::invokeMethod(
            self.data(),
            [self, finished, error] {
                if (!self)
                    return;
                // Cleared before the signal, so a slot can start the next speech at once.
                self->m_speaking = false;
                emit self->didFinishSpeaking(finished, error);
            },
            Qt::QueuedConnection);
    });
    job->thread->start();
    return true;
}

} // namespace plat
