// A system library opened only when it is first needed, with a table of its
// functions resolved at once. Rarely used engines (speech, archives, image
// analysis, the print system) are loaded this way, so that a program that
// never calls them neither maps them nor resolves their symbols at start-up.
//
//   struct Api { decltype(&espeak_Synth) synth = nullptr; ... };
//   static Api api;
//   static plat::SharedLibrary lib("libespeak-ng.so.1", "eSpeak NG",
//       { plat::SharedLibrary::function("espeak_Synth", api.synth), ... });
//   if (!lib.load()) report(lib.errorString());
//
// The library stays loaded until the process ends: engines keep threads and
// exit handlers that must not outlive their code.
#pragma once

#include <QString>

#include <initializer_list>
#include <mutex>
#include <vector>

namespace plat {

class SharedLibrary
{
public:
    struct Function
    {
        const char* name;
        void** slot;
    };

    // An entry of the table: the function called name, stored into slot.
    template <typename F> static Function function(const char* name, F*& slot)
    {
        return { name, reinterpret_cast<void**>(&slot) };
    }

    // fileName is the name the dynamic loader looks for (the library's
    // so-name, such as "libespeak-ng.so.1"); title names it in messages.
    SharedLibrary(QString fileName, QString title, std::initializer_list<Function> functions);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the library and fills every slot of the table the first time it
    // is called (from any thread; later calls return the first answer).
    // False when the library is missing or lacks one of the functions: the
    // slots are then all left null.
    bool load();
    // Why loading failed, in words for a user: which library (and function)
    // is missing; empty when it loaded. Loads first when not yet tried.
    QString errorString();

    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
    QString m_title;
    std::vector<Function> m_functions;
    std::once_flag m_once;
    bool m_loaded = false;
    QString m_error;
};

} // namespace plat
