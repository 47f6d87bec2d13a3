/*
 * Opens a shared library once and fills the caller's function pointers. The work runs under
 * call_once, so the first outcome, good or bad, stands for the object's life, and errorString goes
 * through load to have it settled.
 */
#include "platform/base/SharedLibrary.h"

#include <QFile>

#include <dlfcn.h>

namespace plat {

SharedLibrary::SharedLibrary(QString fileName, QString title, std::initializer_list<Function> functions)
    : m_fileName(std::move(fileName))
    , m_title(std::move(title))
    , m_functions(functions)
{
}

bool SharedLibrary::load()
{
    std::call_once(m_once, [this] {
        const QByteArray name = QFile::encodeName(m_fileName);
        dlerror();
        void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            m_error = QStringLiteral(
                "%1 cannot be used: the library %2 is not installed or cannot be loaded (%3).")
                          .arg(m_title, m_fileName,
                              why ? QString::fromLocal8Bit(why) : QStringLiteral("not found"));
            return;
        }
        // Addresses are gathered first and stored only when all were found, so a missing function
        // leaves no slot half filled in the table.
        std::vector<void*> found;
        found.reserve(m_functions.size());
        for (const Function& f : m_functions) {
            // Clears any older message, which the check after dlsym would otherwise take for a
            // failure of this lookup.
            dlerror();
            void* address = dlsym(handle, f.name);
            if (!address || dlerror()) {
                m_error
                    = QStringLiteral("%1 cannot be used: the library %2 has no function %3 (another version "
                                     "of it is installed).")
                          .arg(m_title, m_fileName, QLatin1String(f.name));
                dlclose(handle);
                return;
            }
            found.push_back(address);
        }
        for (size_t i = 0; i < m_functions.size(); ++i)
            *m_functions[i].slot = found[i];
        m_loaded = true;
    });
    return m_loaded;
}

QString SharedLibrary::errorString()
{
    load();
    return m_error;
}

} // namespace plat
