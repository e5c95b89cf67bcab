#pragma once
// A password field: a QVTextField that shows dots.
#include "QVTextField.h"

class QVSecureTextField : public QVTextField
{
    Q_OBJECT

public:
    explicit QVSecureTextField(QWidget *parent = nullptr) : QVTextField(parent) { setEchoMode(QLineEdit::Password); }
};
