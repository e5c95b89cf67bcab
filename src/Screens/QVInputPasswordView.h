#pragma once
// The sign-in page's password box: a white rounded box around a password field.
#include <QString>
#include <QWidget>

class QVSecureTextField;

class QVInputPasswordView : public QWidget
{
    Q_OBJECT

public:
    explicit QVInputPasswordView(QWidget *parent = nullptr);

    // The password field inside the box (from the layout); null before it is laid out.
    QVSecureTextField *secureTextField() const;

    QString pleaseHolderString() const { return m_pleaseHolderString; }
    // A new text becomes the field's placeholder, in grey 0.2 at 12 points.
    void setPleaseHolderString(const QString &placeholder);
    // After the layout is built: the placeholder of "String_2".
    void awakeFromNib();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_pleaseHolderString;
};
