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

class PDFAction {
public:
    virtual ~PDFAction() = default;
    // "GoTo", "GoToR", "URI", "Named" or "ResetForm".
    virtual QString type() const = 0;
    virtual std::shared_ptr<PDFAction> copy() const = 0;
};

class PDFActionGoTo : public PDFAction {
public:
    explicit PDFActionGoTo(const PDFDestination& destination = {}) : destination_(destination) {}
    QString type() const override { return QStringLiteral("GoTo"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionGoTo>(*this); }
    PDFDestination destination() const { return destination_; }
    void setDestination(const PDFDestination& d) { destination_ = d; }

private:
    PDFDestination destination_;
};

class PDFActionRemoteGoTo : public PDFAction {
public:
    PDFActionRemoteGoTo() = default;
    PDFActionRemoteGoTo(qint64 pageIndex, const QPointF& point, const QUrl& url)
        : pageIndex_(pageIndex), point_(point), url_(url)
    {
    }
    QString type() const override { return QStringLiteral("GoToR"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionRemoteGoTo>(*this); }
    // Page of the other file counted from 0, or PDFNotFound.
    qint64 pageIndex() const { return pageIndex_; }
    void setPageIndex(qint64 i) { pageIndex_ = i; }
    QPointF point() const { return point_; }
    void setPoint(const QPointF& p) { point_ = p; }
    QUrl url() const { return url_; }
    void setURL(const QUrl& u) { url_ = u; }

private:
    qint64 pageIndex_ = PDFNotFound;
    QPointF point_ = PDFDestination::unspecifiedPoint();
    QUrl url_;
};

class PDFActionURL : public PDFAction {
public:
    explicit PDFActionURL(const QUrl& url = {}) : url_(url) {}
    QString type() const override { return QStringLiteral("URI"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionURL>(*this); }
    QUrl url() const { return url_; }
    void setURL(const QUrl& u) { url_ = u; }

private:
    QUrl url_;
};

class PDFActionNamed : public PDFAction {
public:
    // The platform's named-action numbers.
    enum Name {
        None = 0, NextPage = 1, PreviousPage = 2, FirstPage = 3, LastPage = 4, GoBack = 5, GoForward = 6,
        GoToPage = 7, Find = 8, Print = 9, ZoomIn = 10, ZoomOut = 11
    };
    explicit PDFActionNamed(int name = None) : name_(name) {}
    QString type() const override { return QStringLiteral("Named"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionNamed>(*this); }
    int name() const { return name_; }
    void setName(int n) { name_ = n; }

    // PDF name of a number ("NextPage", ...), empty for None or unknown numbers.
    static QString pdfNameFor(int name);
    // Number of a PDF name, None when unknown.
    static int nameForPdfName(const QString& pdfName);

private:
    int name_ = None;
};

class PDFActionResetForm : public PDFAction {
public:
    PDFActionResetForm() = default;
    QString type() const override { return QStringLiteral("ResetForm"); }
    std::shared_ptr<PDFAction> copy() const override { return std::make_shared<PDFActionResetForm>(*this); }
    // Fully qualified field names; empty = all fields.
    QStringList fields() const { return fields_; }
    void setFields(const QStringList& f) { fields_ = f; }
    // True: the listed fields are reset; false: all but the listed ones.
    bool fieldsIncludedAreCleared() const { return included_; }
    void setFieldsIncludedAreCleared(bool b) { included_ = b; }

private:
    QStringList fields_;
    bool included_ = true;
};

}  // namespace plat
