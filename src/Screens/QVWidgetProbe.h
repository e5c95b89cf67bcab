#pragma once
// For the end-to-end tests only: when QUORVAULT_WIDGET_PROBE names a file,
// the program rewrites it several times a second with every visible widget
// (class, object name, text, enabled, screen rectangle; whether a fade or
// move is under way on it or a spinner turns), so a test driver knows where
// to click with real input, when a page has come and when the screen is
// still. Nothing is written otherwise.
//
// Main thread only.
class QVWidgetProbe
{
public:
    static void startFromEnvironment();
};
