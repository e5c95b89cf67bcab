#pragma once
// Registers the scenes of the screens: the start-up, agreement,
// create-account, main (sign-in page), change-password and agreement-text
// windows. Each factory loads the page first, so the window takes its size.
void registerScreenScenes();
