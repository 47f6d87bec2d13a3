// Actions of annotations and outline items: go to a destination, go to a page
// of another file, open a URL, run a named viewer action, reset form fields.
// Actions are values held by shared pointer; copy() gives an independent one.
#pragma once

#include "platform/pdf/PDFDestination.h"
#include "platform/pdf/PDFTypes.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace plat {

class PDFAction
{
public:
    virtual ~PDFAction() = default;
    // "GoTo", "GoToR", "URI", "Named", "ResetForm", or the kind of a kept one.
    virtual QString type() const = 0;
    virtual std::shared_ptr<PDFAction> copy() const = 0;
};

class PDFActionGoTo : public PDFAction
{
public:
    explicit PDFActionGoTo(const PDFDestination& destination = {})
        : m_destination(destination)
    {
    }
    QString type() const override { return QStringLiteral("GoTo"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionGoTo>(*this); }
    PDFDestination destination() const { return m_destination; }
    void setDestination(const PDFDestination& d) { m_destination = d; }

private:
    PDFDestination m_destination;
};

class PDFActionRemoteGoTo : public PDFAction
{
public:
    PDFActionRemoteGoTo() = default;
    PDFActionRemoteGoTo(qint64 pageIndex, const QPointF& point, const QUrl& url)
        : m_pageIndex(pageIndex)
        , m_view(nullptr, point)
        , m_url(url)
    {
    }
    QString type() const override { return QStringLiteral("GoToR"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionRemoteGoTo>(*this); }
    // Page of the other file counted from 0, or PDFNotFound.
    qint64 pageIndex() const { return m_pageIndex; }
    void setPageIndex(qint64 i) { m_pageIndex = i; }
    // The top-left corner of the place (see PDFDestination::point).
    QPointF point() const { return m_view.point(); }
    // A point other than the present one asks for that point at the
    // window's corner (an XYZ view, keeping its zoom); the present point
    // keeps the view as the file has it.
    void setPoint(const QPointF& p);
    // The view asked for in the other file: its kind and coordinates, as in
    // a destination without a page.
    PDFDestination view() const { return m_view; }
    void setView(const PDFDestination& view) { m_view = view.onPage(nullptr); }
    QUrl url() const { return m_url; }
    void setURL(const QUrl& u) { m_url = u; }

private:
    qint64 m_pageIndex = PDFNotFound;
    PDFDestination m_view = PDFDestination(nullptr, PDFDestination::unspecifiedPoint());
    QUrl m_url;
};

inline void PDFActionRemoteGoTo::setPoint(const QPointF& p)
{
    const QPointF old = m_view.point();
    const auto same = [](double a, double b) {
        return a == b || (PDFDestination::isUnspecified(a) && PDFDestination::isUnspecified(b));
    };
    if (same(old.x(), p.x()) && same(old.y(), p.y()))
        return;
    const double zoom = m_view.kind() == PDFDestination::Kind::XYZ ? m_view.zoom() : PDFUnspecified;
    m_view = PDFDestination(nullptr, p, zoom);
}

class PDFActionURL : public PDFAction
{
public:
    explicit PDFActionURL(const QUrl& url = {})
        : m_url(url)
    {
    }
    QString type() const override { return QStringLiteral("URI"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionURL>(*this); }
    QUrl url() const { return m_url; }
    void setURL(const QUrl& u) { m_url = u; }

private:
    QUrl m_url;
};

class PDFActionNamed : public PDFAction
{
public:
    // The platform's named-action numbers.
    enum Name {
        None = 0,
        NextPage = 1,
        PreviousPage = 2,
        FirstPage = 3,
        LastPage = 4,
        GoBack = 5,
        GoForward = 6,
        GoToPage = 7,
        Find = 8,
        Print = 9,
        ZoomIn = 10,
        ZoomOut = 11
    };
    explicit PDFActionNamed(int name = None)
        : m_name(name)
    {
    }
    QString type() const override { return QStringLiteral("Named"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionNamed>(*this); }
    int name() const { return m_name; }
    void setName(int n) { m_name = n; }

    // PDF name of a number ("NextPage", ...), empty for None or unknown numbers.
    static QString pdfNameFor(int name);
    // Number of a PDF name, None when unknown.
    static int nameForPdfName(const QString& pdfName);

private:
    int m_name = None;
};

class PDFActionResetForm : public PDFAction
{
public:
    PDFActionResetForm() = default;
    QString type() const override { return QStringLiteral("ResetForm"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionResetForm>(*this); }
    // Fully qualified field names; empty = all fields.
    QStringList fields() const { return m_fields; }
    void setFields(const QStringList& f) { m_fields = f; }
    // True: the listed fields are reset; false: all but the listed ones.
    bool fieldsIncludedAreCleared() const { return m_included; }
    void setFieldsIncludedAreCleared(bool b) { m_included = b; }

private:
    QStringList m_fields;
    bool m_included = true;
};

// An action the program does not edit (a script, the launch of a program,
// and kinds not modelled above): the file's action dictionary is kept as it
// was and written back unchanged. Nothing ever runs it.
class PDFActionKept : public PDFAction
{
public:
    // The action's objects, copied into a document of their own (PDF layer).
    struct Stored;
    PDFActionKept(const QString& type, std::shared_ptr<const Stored> stored)
        : m_type(type)
        , m_stored(std::move(stored))
    {
    }
    // The action's /S name ("JavaScript", "Launch", ...).
    QString type() const override { return m_type; }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionKept>(*this); }
    const std::shared_ptr<const Stored>& stored() const { return m_stored; }

private:
    QString m_type;
    std::shared_ptr<const Stored> m_stored;
};

} // namespace plat
