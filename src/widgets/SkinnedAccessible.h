#pragma once

// What a screen reader (AT-SPI through Qt's accessibility bridge) is told
// of the skinned controls, which Qt would show as nameless "filler": each
// picture button, glow label and lamp is a button that can be pressed, each
// slider a slider with its value, each level bar an indicator, each caption
// the text it shows. The name is the control's accessible name if set, else
// its tip, else what it shows. Call once, after the application object.
void InstallSkinnedAccessibility();
