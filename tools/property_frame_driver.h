// Finding and driving the platform's property frame from another thread, as
// a user would click through it: its tabs, its pages and its picture.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace lumaren_tools {

// The property frame (a top-level dialog with a tab control) owned by the
// thread, or null.
HWND FindPropertyFrame(DWORD thread);

// Waits up to the time given for the frame of that thread to appear.
HWND WaitForPropertyFrame(DWORD thread, DWORD milliseconds);

// The frame's tab control, or null.
HWND FrameTabs(HWND frame);

std::vector<std::wstring> TabTitles(HWND frame);

// Brings tab index to the front as a click on it would, and lets it paint.
bool SelectTab(HWND frame, int index);

// The visible child dialog of the frame that holds a control with this id.
HWND FindPageControl(HWND frame, int controlId);

// The frame as it is shown on the screen, written as a 24-bit BMP file.
bool SaveWindowPicture(HWND window, const std::wstring& path);

// Closes the frame as its Cancel button does.
void CancelFrame(HWND frame);

}  // namespace lumaren_tools
