#pragma once
// The restore wizard's progress bar: the flat two-colour bar of the kit,
// green over white.
#include "QVProgressBar.h"

class QVRsumeDataProgressBar : public QVProgressBar
{
    Q_OBJECT

public:
    using QVProgressBar::QVProgressBar;
};
