/*
 * Raises the modal flag for an object's lifetime; a nested pause saves true and so puts true back.
 */
#include "core/frame_work_pause.h"

#include "core/process_state.h"

zvr_frame_work_pause::zvr_frame_work_pause() : was_paused_(zvr_modal_ui_open.exchange(true)) {}

zvr_frame_work_pause::~zvr_frame_work_pause() { zvr_modal_ui_open = was_paused_; }
