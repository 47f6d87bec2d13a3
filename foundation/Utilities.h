// Class operations shared by every subsystem, and the file helpers that go
// with them.
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace plat {
class Document;
}

class Utilities
{
public:
    Utilities() = delete;

    // The document of the main window (through the shared document
    // controller), or none when no document window is main. Main thread
    // only: elsewhere it answers none. Built with the widget half of the
    // foundation (foundation/widgets/CurrentDocument.cpp): callers link it.
    static plat::Document* currentDocument();

    // The components of the running system's version ("12" on Debian 12).
    static QStringList systemVersionIdentifiers();
    // Replaces the version the operations below read (tests); an empty list
    // gives back the running system's.
    static void setSystemVersionIdentifiersForTesting(const QStringList& identifiers);

    static bool isMinimumSystemVersion(std::int32_t major, std::int32_t minor, std::int32_t bugFix);
    // The same comparison against the given version components.
    static bool isMinimumVersion(
        const QStringList& identifiers, std::int32_t major, std::int32_t minor, std::int32_t bugFix);

    static bool isSquareSize(const QSizeF& size);

    enum Orientation : std::int32_t { Landscape = 0, Portrait = 1, AsGiven = 2 };
    // The target size, turned when needed to match the reference size's orientation.
    static QSizeF congruentSizeForOriginalSize(
        const QSizeF& original, const QSizeF& target, std::int32_t preferredOrientation);

    // Writes the image as one file of the given uniform type ("public.tiff",
    // "public.png", "public.jpeg", ...). Logs and returns false on failure.
    static bool VRL_CGImageWriteToFile(const QImage& image, const QString& path, const QString& utType);
};

// The lower-cased extension of the path; for a file without one, "pdf" when
// its content is a PDF file, else "".
QString fileKindForPath(const QString& path);
