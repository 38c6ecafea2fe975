#pragma once

namespace orlix {
class Mpris;
}

// Offers the window set to the desktop's media keys and controls (MPRIS2)
// on the session bus; call once the windows exist. Without a session bus
// the player runs without them, says so once on stderr and gets null. The
// service lives as long as the player window.
orlix::Mpris* StartMediaControls();
