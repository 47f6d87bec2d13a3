/*
 * Counts a requested sound, then hands its name either to the installed handler or to libcanberra.
 * The handler slot is shared under a mutex; the libcanberra context is built by the first sound
 * that reaches the desktop path and is kept for the process. A failed load or context creation is
 * kept as well, so later sounds return early without another attempt.
 */
#include "platform/base/SystemSound.h"

#include "platform/base/Log.h"
#include "platform/base/SharedLibrary.h"

#include <QMutex>

#include <canberra.h>

#include <atomic>

namespace plat {

namespace {

QMutex g_soundMutex;
SystemSound::Handler& soundHandler()
{
    // Callers hold g_soundMutex while they use this reference, since it exposes the shared slot
    // itself.
    static SystemSound::Handler h;
    return h;
}
std::atomic<long long> g_sounds { 0 };

struct CanberraApi
{
    // decltype takes only the signatures from the header, so these functions are reached solely
    // through the loaded pointers.
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_strerror) error = nullptr;
};
CanberraApi canberra;

// The one context of the process (libcanberra's contexts are thread-safe),
// made at the first sound; none when the library or its sound system is
// missing.
ca_context* context()
{
    static ca_context* made = [] {
        // Static because the pointers in canberra must stay valid after this initializer returns.
        static SharedLibrary library(QStringLiteral(VARNEL_CANBERRA_LIBRARY),
            QStringLiteral("Desktop sounds (libcanberra)"),
            {
                SharedLibrary::function("ca_context_create", canberra.create),
                SharedLibrary::function("ca_context_change_props", canberra.changeProps),
                SharedLibrary::function("ca_context_play", canberra.play),
                SharedLibrary::function("ca_strerror", canberra.error),
            });
        ca_context* c = nullptr;
        if (!library.load()) {
            Log::debug(library.errorString());
            return c;
        }
        if (canberra.create(&c) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        canberra.changeProps(c, CA_PROP_APPLICATION_NAME, "PDF Varnel", CA_PROP_APPLICATION_ID,
            "org.pdfvarnel.PDFVarnel", nullptr);
        return c;
    }();
    return made;
}

void playThroughTheDesktop(const QString& name)
{
    ca_context* c = context();
    if (!c)
        return;
    const QByteArray id = SystemSound::themeSoundFor(name).toUtf8();
    const QByteArray description = name.toUtf8();
    // Asynchronous: the sound plays on the library's own thread.
    const int result = canberra.play(
        c, 0, CA_PROP_EVENT_ID, id.constData(), CA_PROP_EVENT_DESCRIPTION, description.constData(), nullptr);
    if (result != CA_SUCCESS)
        Log::debug(
            QStringLiteral("sound %1 not played: %2").arg(name, QString::fromUtf8(canberra.error(result))));
}

} // namespace

QString SystemSound::themeSoundFor(const QString& name)
{
    if (name == QLatin1String("Tink"))
        return QStringLiteral("audio-volume-change");
    return name;
}

void SystemSound::play(const QString& name)
{
    g_sounds.fetch_add(1);
    Handler h;
    {
        QMutexLocker lock(&g_soundMutex);
        // The handler is copied and called after unlocking, so it may itself call play or
        // setHandler without deadlocking on the non-recursive mutex.
        h = soundHandler();
    }
    if (h)
        h(name);
    else
        playThroughTheDesktop(name);
}

SystemSound::Handler SystemSound::setHandler(Handler h)
{
    QMutexLocker lock(&g_soundMutex);
    // After the swap h holds the previous handler. A play that had already copied it may still
    // call it after this returns.
    std::swap(soundHandler(), h);
    return h;
}

long long SystemSound::count()
{
    return g_sounds.load();
}

} // namespace plat
