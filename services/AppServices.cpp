/*
 * Gives lower layers one place to reach shared settings and helpers through a pointer to the
 * latest instance. At launch setupUserDefaults has to run before setupFormatters and
 * setupObjectProperties, because both read settings whose factory values it registers.
 */
#include "services/AppServices.h"

#include "services/FactoryDefaults.h"

#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/store/UserDefaults.h"

namespace {

VRL_AppServices* s_shared = nullptr;

} // namespace

VRL_AppServices::VRL_AppServices(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("VRL_AppServices"));
    s_shared = this;
}

VRL_AppServices::~VRL_AppServices()
{
    // A newer instance may have taken the pointer over, and destroying an older one must not clear
    // it.
    if (s_shared == this)
        s_shared = nullptr;
}

VRL_AppServices* VRL_AppServices::shared()
{
    return s_shared;
}

QString VRL_AppServices::applicationSupportDirectory()
{
    return plat::Paths::applicationSupport();
}

QString VRL_AppServices::applicationTempDirectory()
{
    // A private per-process folder, never a fixed name in the shared /tmp.
    const QString folder = plat::Paths::tempFolder(QStringLiteral("com.Ostrelle.PDFVarnel"));
    if (folder.isEmpty())
        plat::Log::warning(QStringLiteral("Cannot create the temporary folder."));
    return folder;
}

QString VRL_AppServices::noteIconNameForType(int type)
{
    static const char* const names[]
        = { "Comment", "Key", "Note", "Help", "NewParagraph", "Paragraph", "Insert" };
    // The bound 7 is the length of the names array, so change both together.
    return type >= 0 && type < 7 ? QString::fromLatin1(names[type]) : QString();
}

void VRL_AppServices::setupUserDefaults()
{
    VRL_UserDefaults::setupUserDefaults();
}

void VRL_AppServices::setupFormatters()
{
    const qint64 unit = plat::UserDefaults::standard().integerFor(QStringLiteral("PreferredUnits"));
    // A stored unit code that isn't known falls back to points.
    const TQUnitType type = TQUnitTypeFromCode(unit).value_or(TQUnitPoints);
    m_formatter = std::make_shared<TQMetricsFormatter>(type, 3, QStringLiteral("--"));
    // The member and the application-wide formatter are the same object, so a change to one shows
    // in the other.
    TQSetApplicationMetricsFormatter(m_formatter);
}

void VRL_AppServices::setupObjectProperties()
{
    m_styles.lineWidth = plat::UserDefaults::standard().floatFor(QStringLiteral("DefaultTextBoxBorderWidth"));
    m_styles.strokeStyle = 1;
    m_styles.opacity = 1.0;
    m_styles.numberOfPolygonSides = 3;
}

QObject* VRL_AppServices::documentWithSessionID(const QString& sessionID) const
{
    // Until a look-up is installed, every session ID gives null.
    if (sessionID.isEmpty() || !m_documentLookup)
        return nullptr;
    return m_documentLookup(sessionID);
}
