#pragma once

class wxEvtHandler;
class wxMenu;

// Shows the menu at the mouse over the main canvas, modally, with the handler
// pushed onto the main window so that the chosen item's command reaches it.
// While it is up zvr_modal_ui_open is set and the active widget is cleared;
// afterwards the canvas gets a synthetic mouse motion so hover states are
// recomputed. Main thread.
void popup_context_menu(wxEvtHandler* handler, wxMenu* menu);
