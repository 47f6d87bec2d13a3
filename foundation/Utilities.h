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

    static bool isSquareSize(const QSizeF& size);

    // The orientation a square reference asks for (stored settings keep the
    // numbers given).
    enum class Orientation : std::int32_t { Landscape = 0, Portrait = 1, AsGiven = 2 };
    static constexpr Orientation Landscape = Orientation::Landscape;
    static constexpr Orientation Portrait = Orientation::Portrait;
    static constexpr Orientation AsGiven = Orientation::AsGiven;
    // The target size, turned when needed to match the reference size's
    // orientation; a square reference takes the preferred orientation.
    static QSizeF congruentSizeForOriginalSize(
        const QSizeF& original, const QSizeF& target, Orientation preferredOrientation);

    // Writes the image as one file of the given uniform type ("public.tiff",
    // "public.png", "public.jpeg", ...). Logs and returns false on failure.
    static bool VRL_CGImageWriteToFile(const QImage& image, const QString& path, const QString& utType);
};

// The lower-cased extension of the path; for a file without one, "pdf" when
// its content is a PDF file, else "".
QString fileKindForPath(const QString& path);
