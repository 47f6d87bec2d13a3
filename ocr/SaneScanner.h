// Scanners through SANE, opened when first used through the kit's run-time
// loader (a missing library is named). Every SANE call of the program runs
// under one lock: SANE's backends are not made for calls from two threads.
//
// A session holds one open device and reads and sets its main options by
// their standard names: the source ("source"), the mode ("mode"), the
// resolution in dots per inch ("resolution") and the scan area in
// millimetres ("tl-x", "tl-y", "br-x", "br-y"). scan() reads one image.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace VRL_Sane {

struct Device
{
    QString name; // what opens it, e.g. "test:0"
    QString vendor;
    QString model;
    QString type;
    // "Vendor Model (name)".
    QString title() const;
};

// The devices SANE finds now; empty with the reason in *error when SANE
// cannot start. Blocks while backends look for devices (call it off the
// main thread).
std::vector<Device> devices(QString* error = nullptr);

class Session
{
public:
    // Null with the reason when the device cannot be opened.
    static std::unique_ptr<Session> open(const QString& deviceName, QString* error = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QString deviceName() const { return m_name; }

    // The choices of a string option (empty when the device has none).
    QStringList choices(const char* option) const;
    QString stringValue(const char* option) const;
    bool setStringValue(const char* option, const QString& value);
    // Numbers (integer or fixed-point options); NaN when missing.
    double numberValue(const char* option) const;
    bool setNumberValue(const char* option, double value);
    // The smallest and largest value of a number option; the values of a
    // list when it has one (e.g. resolutions).
    QList<double> numberChoices(const char* option) const;
    bool numberRange(const char* option, double* min, double* max) const;
    bool hasOption(const char* option) const;

    // The whole area the device scans and the chosen one, in millimetres.
    QRectF maximumArea() const;
    QRectF area() const;
    bool setArea(const QRectF& millimetres);

    // Scans one image (the "preview" option set while it runs when asked);
    // a null image with the reason when it fails or was cancelled.
    QImage scan(QString* error = nullptr, bool preview = false, const std::atomic<bool>* cancel = nullptr);

private:
    explicit Session(void* handle, QString name);
    int optionIndex(const char* option) const;
    QImage readImage(QString* error, const std::atomic<bool>* cancel);

    void* m_handle;
    QString m_name;
};

} // namespace VRL_Sane
