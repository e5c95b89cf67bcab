/*
 * Turns the edit, Return and focus events of QLineEdit into begin, change and end signals, with
 * m_editing marking an open edit so that begin goes out once for each.
 */
#include "QVTextField.h"

#include <QFocusEvent>

QVTextField::QVTextField(QWidget *parent) : QLineEdit(parent)
{
    // textEdited fires for the user's changes only, so setText from code starts no edit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_editing) {
            m_editing = true;
            emit controlTextDidBeginEditing(this);
        }
        emit controlTextDidChange(this);
    });
    connect(this, &QLineEdit::returnPressed, this, &QVTextField::endEditing);
}

void QVTextField::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (m_becomeFirstResponseBlock)
        m_becomeFirstResponseBlock();
}

void QVTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        endEditing();
}

// A field holding text reports an end even without a begin, so Return followed by leaving it
// reports two.
void QVTextField::endEditing()
{
    // A field passed through untouched and empty has nothing to check.
    if (!m_editing && text().isEmpty())
        return;
    m_editing = false;
    emit controlTextDidEndEditing(this);
}
