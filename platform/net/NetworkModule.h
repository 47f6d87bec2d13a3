// The HTTP side of plat::Downloader lives in a module of its own
// (pdf-varnel-network.so, built from platform/net/http) that links Qt Network.
// The program opens it at its first download, so that starting the program
// maps none of the network libraries. These are its entry points and the
// loader the downloader uses.
#pragma once

#include "platform/net/Downloader.h"

#include <QStringList>

extern "C" {
// Starts one GET for owner (see Downloader::get): the transfer's objects are
// owner's children and its completion runs on owner's thread.
void varnel_net_get(
    QObject* owner, const QUrl& url, const plat::DownloadLimits& limits, plat::Downloader::Completion* done);
// Downloader::isAllowedUrl.
bool varnel_net_is_allowed_url(const QUrl& url, QString* why);
}

namespace plat {

struct NetworkModule
{
    decltype(&varnel_net_get) get = nullptr;
    decltype(&varnel_net_is_allowed_url) isAllowedUrl = nullptr;
    QString error; // why the module cannot be used; empty when it loaded
};

// The module's file name, and where it is looked for, first found first:
// beside the executable, in lib/pdf-varnel beside the executable's folder (an
// installed tree), in the build tree.
QString networkModuleFileName();
QStringList networkModuleFolders();

// Opens the module from the first of folders that holds it (once per file:
// a module stays loaded). The table is empty and error says why when no
// folder holds a module that loads.
NetworkModule loadNetworkModule(const QStringList& folders);

// The program's module, opened at the first call.
const NetworkModule& networkModule();

} // namespace plat
