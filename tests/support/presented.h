// The dialogs a view controller presents, as a test or a real run finds them.
#pragma once

#include "QVViewController.h"

// The first view controller of type T that presenter shows and is not
// dismissing, or null.
template <typename T>
T *presented(QVViewController *presenter)
{
    for (QVViewController *vc : presenter->presentedViewControllers())
        if (auto *typed = qobject_cast<T *>(vc); typed && !typed->isBeingDismissed())
            return typed;
    return nullptr;
}
