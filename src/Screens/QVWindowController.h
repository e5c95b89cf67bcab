#pragma once
// A top-level window that shows one view controller as its content. The
// desktop's own frame is the title bar, titled with the product name. Every
// way of closing the window (the content's own buttons, the frame's close
// button) ends in closeEvent, which reports windowClosed once per close.
#include <QPointer>
#include <QWidget>

class QVViewController;

class QVWindowController : public QWidget
{
    Q_OBJECT

public:
    // Takes the content; the window gets the content's size, fixed.
    explicit QVWindowController(QVViewController *content, QWidget *parent = nullptr);
    ~QVWindowController() override;

    QVViewController *contentViewController() const { return m_content; }
    // Shows the window in front of the others and gives it the keyboard.
    void makeKeyAndOrderFront();

signals:
    // The window was closed; its owner drops it now (deleteLater).
    void windowClosed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QVViewController> m_content;
};
