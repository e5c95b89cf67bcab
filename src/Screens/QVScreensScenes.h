#pragma once
// Registers the scenes of the screens library with the scene registry: the
// start-up, agreement, create-account, main (sign-in page), change-password,
// agreement-text, about and version windows. Each window is made around its
// page, loaded first, so the window takes the page's size.
void registerScreensScenes();
