#pragma once
// Small helpers shared by the interface-kit tests.
#include <QColor>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace controls_test {

// What the widget draws, at one pixel per point.
inline QImage render(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline void hover(QWidget *w, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), w->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
}

// Shows a top-level widget and waits until it can take window events.
inline QWindow *showWindow(QWidget *w)
{
    w->show();
    [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(w);
    return w->windowHandle();
}

// The centre of a child, in its window's coordinates.
inline QPoint centreInWindow(QWidget *child)
{
    return child->mapTo(child->window(), child->rect().center());
}

} // namespace controls_test
