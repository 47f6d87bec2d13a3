// Text spoken aloud or into an audio file: the system's speech engine
// (eSpeak NG) with its default voice renders the text on a worker thread;
// spoken aloud it plays on the default audio output (through the audio
// library the engine itself uses, opened on first use: PulseAudio, else
// ALSA), into a file it is written as a 16-bit mono AIFF file. The engine is
// one per process; renditions of several synthesizers take turns.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace plat {

class SpeechSynthesizer : public QObject
{
    Q_OBJECT
public:
    explicit SpeechSynthesizer(QObject* parent = nullptr);
    // Waits for a rendition under way to end (it is stopped first).
    ~SpeechSynthesizer() override;

    // Starts speaking text into the AIFF file at path (replaced when it
    // exists). False when nothing was started: no speech engine on this
    // system, or this synthesizer is still speaking. The file appears
    // whole or not at all.
    bool startSpeakingToFile(const QString& text, const QString& path);
    // Starts speaking text aloud. False when nothing was started (no speech
    // engine, empty text, or still speaking). When no audio device can play
    // it, the rendition ends at once with didFinishSpeaking(false, why).
    bool startSpeaking(const QString& text);
    bool isSpeaking() const { return m_speaking.load(); }
    // Stops the rendition under way; it ends without writing the file.
    void stopSpeaking();

    // Whether the speech engine can be used here (its library and data
    // found). The engine's library is opened by the first call.
    static bool isAvailable();
    // Why the engine cannot be used, in words for a user; empty when it can.
    static QString unavailableReason();

signals:
    // On this object's thread when a rendition ends: finished is false when
    // it was stopped or the file could not be written; error says why.
    void didFinishSpeaking(bool finished, const QString& error);

private:
    struct Job;
    bool start(const QString& text, const QString& path);
    std::shared_ptr<Job> m_job;
    std::atomic<bool> m_speaking { false };
};

// The bytes of a 16-bit mono AIFF file holding the samples (host order).
QByteArray aiffFileData(const std::vector<short>& samples, int sampleRate);

} // namespace plat
