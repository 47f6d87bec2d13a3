// Owns one window (built in code or from a .ui file by makeWindow()) and links
// it to its document: the window follows the document's display name and
// edited mark, its close button asks the document first, and the controller is
// the window's next responder (then the document).
//
// Ownership: the controller deletes its window; a controller whose window has
// closed deletes itself later, unless keepAfterClose is set.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace plat {

class Document;

class WindowController : public QObject
{
    Q_OBJECT
public:
    explicit WindowController(QObject* parent = nullptr);
    ~WindowController() override;

    // The window, loaded on first use (the first one puts the kit's style,
    // KitStyle, in place).
    QWidget* window();
    bool isWindowLoaded() const { return !m_window.isNull(); }
    // Takes ownership of a window made elsewhere.
    void setWindow(QWidget* window);

    Document* document() const { return m_document; }
    void setDocument(Document* document);

    void showWindow();
    // Closes the window without asking anyone.
    void close();
    bool isClosed() const { return m_closed; }

    // Closing the last window of a document closes the document (default true).
    void setShouldCloseDocument(bool on) { m_shouldCloseDocument = on; }
    bool shouldCloseDocument() const { return m_shouldCloseDocument; }
    void setKeepAfterClose(bool on) { m_keepAfterClose = on; }

    virtual QString windowTitleForDocumentDisplayName(const QString& displayName) const
    {
        return displayName;
    }
    void synchronizeWindowTitleWithDocumentName();

    // The controller of a window (or of any widget inside it), if any.
    static WindowController* forWidget(const QWidget* widget);

public slots:
    // The Close command: asks as the window's close button does.
    void performClose(QObject* sender = nullptr);

signals:
    void windowDidLoad();
    void windowWillClose();

protected:
    // Builds the window; the default is an empty QMainWindow.
    virtual QWidget* makeWindow();
    virtual void windowDidLoadHook() { }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attachWindow(QWidget* window);
    void windowClosed();
    // The close button's question: closes the window when it may go.
    void askToClose();

    QPointer<QWidget> m_window;
    QPointer<Document> m_document;
    bool m_loading = false;
    bool m_closeApproved = false;
    bool m_closed = false;
    bool m_asking = false;
    bool m_inCloseEvent = false;
    bool m_shouldCloseDocument = true;
    bool m_keepAfterClose = false;
};

} // namespace plat
