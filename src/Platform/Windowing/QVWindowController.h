#pragma once
// Base of the program's window controllers: a top-level window around one
// content controller (a page). The desktop's window manager draws the frame;
// the window is titled with the product name and takes the size of its
// content, which draws its own dark top band. Only the main window shows the
// shared main menu in a menu bar: its commands act on the main view, and the
// small panels are too narrow to hold the bar.
//
// Main thread only.
#include <QMainWindow>
#include <QPointer>

class QVWindowController : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char *productName = "Quorvault";

    // Takes ownership of the content. A parent makes it a child window,
    // kept above its parent.
    explicit QVWindowController(QWidget *contentViewController, QWidget *parent = nullptr);
    ~QVWindowController() override;

    QWidget *contentViewController() const { return m_contentViewController; }

    // Runs windowDidLoad once; showing the window does it first.
    void loadWindowIfNeeded();
    bool isWindowLoaded() const { return m_windowLoaded; }

    // Shows the window in front and gives it the keyboard.
    void makeKeyAndOrderFront();

    // A child window stays above its parent window; null detaches it.
    void setParentWindow(QWidget *parentWindow);
    QWidget *parentWindow() const { return parentWidget(); }

    void setVisible(bool visible) override;

signals:
    // The window was closed, by its content or by the frame's close button;
    // its owner drops it now (with deleteLater).
    void windowClosed();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Whether the window carries the main menu's bar (the main window only).
    virtual bool showsMainMenu() const { return false; }
    // Titles the window, gives it the menu bar and its content's size.
    virtual void windowDidLoad();

private:
    QPointer<QWidget> m_contentViewController;
    bool m_windowLoaded = false;
};
