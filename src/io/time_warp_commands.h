#pragma once
#include <functional>

class wxWindow;

// The main window's time-warp commands, each behind the settings gate.
struct t_time_warp_menu_ids {
  int define_time_warp;
  int run_time_warp;
  int stop_time_warp;
};

// "Define Time Warp": the Time Warp Setup dialog filled from the settings;
// OK stores them, Cancel nothing. True when stored.
bool zvr_define_time_warp(wxWindow* parent);
// "Run Time Warp": stops a running warp, or starts one from the settings
// (which posts "warp start" when mapped).
void zvr_run_time_warp();
// "Stop Time Warp".
void zvr_stop_time_warp();

// Binds the three commands on the frame's menu. gate: the settings password
// check, asked before each command; empty lets every command through.
void install_time_warp_menu_commands(wxWindow& frame, const t_time_warp_menu_ids& ids,
                                     std::function<bool()> gate = {});
