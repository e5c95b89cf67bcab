#pragma once
// A text field that reports its editing to the form that holds it, as a
// delegate would: editing begins with the first change after the field took
// the keyboard, every change is reported, and editing ends when the keyboard
// leaves the field for another field or Return is pressed. A window switch
// does not end it. The becomeFirstResponseBlock runs on every mouse press,
// after the field's own handling.
#include <QLineEdit>

#include <functional>

class QVTextField : public QLineEdit
{
    Q_OBJECT

public:
    using BecomeFirstResponseBlock = std::function<void()>;

    explicit QVTextField(QWidget *parent = nullptr);

    BecomeFirstResponseBlock becomeFirstResponseBlock() const { return m_becomeFirstResponseBlock; }
    void setBecomeFirstResponseBlock(BecomeFirstResponseBlock block) { m_becomeFirstResponseBlock = std::move(block); }

signals:
    void controlTextDidBeginEditing(QVTextField *field);
    void controlTextDidChange(QVTextField *field);
    void controlTextDidEndEditing(QVTextField *field);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void endEditing();

    BecomeFirstResponseBlock m_becomeFirstResponseBlock;
    bool m_editing = false;
};
