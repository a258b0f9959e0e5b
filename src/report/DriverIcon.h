#pragma once
// The driver's window icon ("DRIVER"), shared by the error and contact dialogs. GUI thread.
class wxTopLevelWindow;

void SetDriverIcon(wxTopLevelWindow& window);
