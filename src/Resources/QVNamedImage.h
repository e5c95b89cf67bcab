#pragma once
// Where the program finds an image by its name: the files of
// src/Resources/images, compiled in under ":/images/".
#include <QAnyStringView>
#include <QString>

class QIcon;

namespace QVNamedImage {

// ":/images/NAME.svg"
QString path(QAnyStringView name);
// An icon of that image (drawing nothing when there is no such image).
QIcon icon(QAnyStringView name);

} // namespace QVNamedImage
