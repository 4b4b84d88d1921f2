#pragma once
#include <wx/string.h>

#include "core/gl_state_cache.h"

class zvr_playlist;
class zvr_widget;

// The layout side of the cells' shared property editor: its fixed texts, its
// colour and the drawing helpers the arrangements share. Main thread only,
// inside the frame's drawing pass.
namespace zvr_cellpropertypanel {

// Labels and controls are drawn over this grey, the empty-cell colour.
inline constexpr t_color4f grey{0.45f, 0.45f, 0.45f, 1.0f};

// Translated on first use, then kept.
const wxString& select_action_message();
const wxString& multi_edit_message();

// Grey, then the control's own drawing at the current position.
void draw_control(zvr_widget& control);
// draw_control, then the position moves right by the control's width.
void draw_control_then_move(zvr_widget& control);

// The playlist's last drawing step: for every container with an edited cell,
// that cell's box spans the area below the grid (the playlist's width, its
// height less 19.5 and the rehearsal strip) while it draws the editor at the
// current position, which is the playlist's lower left corner; the cell's box
// is put back afterwards.
void draw_property_editors(zvr_playlist& playlist);

}  // namespace zvr_cellpropertypanel
