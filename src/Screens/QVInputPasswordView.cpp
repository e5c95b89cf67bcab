/*
 * Draws the white rounded box behind a password field and gives that field its placeholder,
 * looking the field up among its children whenever it is needed.
 */
#include "QVInputPasswordView.h"

#include "QVScreenLook.h"
#include "QVSecureTextField.h"
#include "QVTool.h"

#include <QPainter>
#include <QPaintEvent>

QVInputPasswordView::QVInputPasswordView(QWidget *parent) : QWidget(parent) {}

QVSecureTextField *QVInputPasswordView::secureTextField() const
{
    return findChild<QVSecureTextField *>();
}

void QVInputPasswordView::setPleaseHolderString(const QString &placeholder)
{
    if (placeholder == m_pleaseHolderString)
        return;
    // The text is stored even when no field exists yet, and the test above then skips a repeat of
    // the same text, so the layout has to be in place before the first call.
    m_pleaseHolderString = placeholder;
    QVSecureTextField *field = secureTextField();
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(51, 51, 51));
    field->setPalette(palette);
    QFont font = field->font();
    font.setPointSizeF(12);
    field->setFont(font);
    field->setPlaceholderText(placeholder);
}

void QVInputPasswordView::awakeFromNib()
{
    setPleaseHolderString(QVTool::localized("String_2"));
}

void QVInputPasswordView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(QVTool::setCornerWithType(15, 10, QRectF(rect())), Qt::white);
}
