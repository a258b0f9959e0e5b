#pragma once
// The driver's window icon ("DRIVER"), shared by the error and contact dialogs and the
// configuration tool. GUI thread.
class wxBitmap;
class wxTopLevelWindow;

void SetDriverIcon(wxTopLevelWindow& window);
// The same picture at size x size pixels, for a window's header.
wxBitmap DriverIconBitmap(int size);
