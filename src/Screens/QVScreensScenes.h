#pragma once
// Registers the scenes of the screens library with the scene registry.
void registerScreensScenes();
