#pragma once

// The right-click menu of the player and playlist windows: what has no
// button (adding folders, saving the list, shuffle and repeat, sorting and
// cleaning the list, the other windows), each with its key shown.
void InstallContextMenus();
