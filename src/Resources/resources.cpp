#include "QVVersion.h"

// Keeps the resource library a real archive even before it holds any file.
const char *quorvaultShortVersion() { return QUORVAULT_SHORT_VERSION; }
