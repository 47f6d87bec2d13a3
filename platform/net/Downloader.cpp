/*
 * Hands downloads over to a network module that is opened when first needed. The module's function
 * table is loaded once for the process, and both the URL test and the GET call through it. When an
 * entry is null, they report the table's error text instead.
 */
#include "platform/net/Downloader.h"

#include "platform/base/ProgramModule.h"
#include "platform/base/SharedLibrary.h"
#include "platform/net/NetworkModule.h"

#include <QMutex>
#include <QTimer>

#include <map>
#include <memory>

namespace plat {

QString networkModuleFileName()
{
    return QStringLiteral("pdf-varnel-network.so");
}

QStringList networkModuleFolders()
{
    return programModuleFolders() << QStringLiteral(VARNEL_NETWORK_MODULE_BUILD_DIR);
}

NetworkModule loadNetworkModule(const QStringList& folders)
{
    const QString name = networkModuleFileName();
    const QString path = findProgramModule(name, folders);
    NetworkModule module;
    if (path.isEmpty()) {
        module.error = QStringLiteral("Downloads cannot be used: the network module %1 is not installed "
                                      "(looked in %2).")
                           .arg(name, folders.join(QStringLiteral(", ")));
        return module;
    }
    // One loader per file for the life of the process (a loaded module is
    // never unloaded).
    struct Loaded
    {
        explicit Loaded(const QString& file)
            : library(file, QStringLiteral("Downloads"),
                { SharedLibrary::function("varnel_net_get", table.get),
                    SharedLibrary::function("varnel_net_is_allowed_url", table.isAllowedUrl) })
        {
        }
        // Declared before library because members are built in this order, and the library's
        // initializer names this table's pointers.
        NetworkModule table;
        SharedLibrary library;
    };
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<Loaded>> loaded;
    // Held through the load as well, so two threads asking for one file cannot both create or open
    // it.
    QMutexLocker lock(&mutex);
    // A path seen for the first time gets an empty pointer here, which the next step fills. The
    // entry lives on the heap, so the table keeps its address as the map grows.
    std::unique_ptr<Loaded>& entry = loaded[path];
    if (!entry)
        entry = std::make_unique<Loaded>(path);
    if (!entry->library.load())
        entry->table.error = entry->library.errorString();
    return entry->table;
}

const NetworkModule& networkModule()
{
    // A failed load is kept too, so later calls report the same error without searching the
    // folders again.
    static const NetworkModule module = loadNetworkModule(networkModuleFolders());
    return module;
}

Downloader::Downloader(QObject* parent)
    : QObject(parent)
{
}

Downloader::~Downloader() = default;

bool Downloader::isAllowedUrl(const QUrl& url, QString* why)
{
    const NetworkModule& module = networkModule();
    if (!module.isAllowedUrl) {
        if (why)
            *why = module.error;
        return false;
    }
    return module.isAllowedUrl(url, why);
}

void Downloader::get(const QUrl& url, const DownloadLimits& limits, Completion done)
{
    const NetworkModule& module = networkModule();
    if (!module.get) {
        // Report on a later turn of the event loop, like every other outcome.
        QTimer::singleShot(0, this, [done = std::move(done), why = module.error] {
            if (done)
                done(DownloadResult { false, {}, why, 0 });
        });
        return;
    }
    // The address is that of a parameter that ends with this call, so the module has to take the
    // completion over before it returns.
    module.get(this, url, limits, &done);
}

} // namespace plat
