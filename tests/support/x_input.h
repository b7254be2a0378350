// Input through the X server, as a user's own mouse gives it under Wine:
// xdotool run on the test display. Unlike SendInput, which Wine's server
// hands to the window that holds the mouse capture, X input goes to the X
// window under the pointer and reaches Wine through that window's program.
#pragma once

namespace testing_support {

// Whether xdotool can be run (under Wine, with the program installed).
bool XInputAvailable();

// Moves the X pointer and waits until the system reports it there.
bool XMovePointerTo(int x, int y);

// Presses or releases the left button, then lets it be delivered.
void XLeftButton(bool down);

}  // namespace testing_support
