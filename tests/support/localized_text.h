// The text of a key of the program's string table, in the current language.
#pragma once

#include "QVTool.h"

#include <QString>

inline QString text(const char *key)
{
    return QVTool::localized(key);
}
