/*
 * Points the PDF layer's document and page factories at the program's own types, with a flag under
 * a mutex making repeated installs harmless.
 */
#include "model/ClassSubstitution.h"

#include "model/AnnotationClasses.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/Engine.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_mutex;
// Atomic because VRL_isClassSubstitutionInstalled reads it without taking the mutex.
std::atomic<bool> g_installed { false };
} // namespace

void VRL_installClassSubstitution()
{
    std::lock_guard lock(g_mutex);
    if (g_installed)
        return;
    plat::Engine::setDocumentFactory([] { return std::make_shared<VRL_PDFDocument>(); });
    plat::Engine::setPageFactory([] { return std::make_shared<VRL_PDFPage>(); });
    // The annotation classes the documents' delegates map the platform's to.
    VRL_registerAnnotationClasses();
    // Set last, so a reader that sees true finds the factories in place.
    g_installed = true;
}

bool VRL_isClassSubstitutionInstalled()
{
    return g_installed;
}

void VRL_uninstallClassSubstitutionForTesting()
{
    std::lock_guard lock(g_mutex);
    plat::Engine::setDocumentFactory({});
    plat::Engine::setPageFactory({});
    // Lets a later install run in full again, including the annotation class registration, which
    // is not undone here.
    g_installed = false;
}
