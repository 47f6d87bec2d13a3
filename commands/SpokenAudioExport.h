// "Speech…": the document's text spoken into an AIFF audio file. The text
// selected on the canvas is spoken, else the whole text of the PDF. The
// rendition runs on the speech engine's thread; the status bar says a file
// is being rendered and an alert says when it is done or that it failed.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class PDFVarnelDocument;

namespace plat {
class FilePanel;
class SpeechSynthesizer;
} // namespace plat

class VRL_SpokenAudioExport : public QObject
{
    Q_OBJECT
public:
    // Installs the command into the document (once); returns the installed object.
    static VRL_SpokenAudioExport* install(PDFVarnelDocument* document);
    static void installForEveryDocument();

    // The menu command: passes the password gate (copying), asks for the
    // file in a save panel, then speaks into it.
    void saveSpeechToAIFF();
    // Speaks into the file without panel or gate (scripting). Must be
    // called on the main thread. With done, the end is told to it (true
    // when the file was written) in place of an alert.
    void speakToURL(const QString& path, std::function<void(bool written)> done = {});

    // Made on first use and kept for the document's life.
    plat::SpeechSynthesizer* speaker() const { return m_speaker; }
    bool renderingSpeechToAudioFile() const { return m_rendering; }
    // The panel the command shows (tests drive it), else null.
    plat::FilePanel* currentPanel() const { return m_panel; }
    // Called on the main thread when an alert about a rendition is shown
    // (its message); tests wait on it.
    std::function<void(const QString& message)> onReport;

private:
    explicit VRL_SpokenAudioExport(PDFVarnelDocument* document);
    void didFinishSpeaking(bool finished, const QString& error);
    // An alert with the message, and below it the detail (why) when given.
    void report(const QString& message, const QString& detail = {});
    QWidget* window() const;

    QPointer<PDFVarnelDocument> m_document;
    QPointer<plat::FilePanel> m_panel;
    plat::SpeechSynthesizer* m_speaker = nullptr;
    bool m_rendering = false;
    std::function<void(bool)> m_done;
};
