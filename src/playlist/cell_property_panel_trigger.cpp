// The property editor's part for trigger cells: two columns of settings and
// the preview of the preload clip.
#include <wx/intl.h>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/control_drawing.h"
#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "controls/textured_buttons.h"
#include "core/matrix_stack.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "playlist/cell_property_editor.h"
#include "playlist/cell_property_panel.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"

namespace {

using ed = zvr_cellpropertyeditor;
using namespace zvr_cellpropertypanel;

// The preview as the preload clip keeps it; the default picture while it has no size.
unsigned int preview_texture_of(const zvr_preloadclip& clip) {
  // Both dimensions and the texture must be non-zero; a preview of 320 by 0 still gets the default
  // picture.
  if (clip.preview_width() > 0 && clip.preview_height() > 0 && clip.preview_texture() != 0)
    return clip.preview_texture();
  return zvr_globalmediacache::default_texture;
}

}  // namespace

// Draws nothing unless the bank has a clip for PreloadIndex. The settings come first, inside a
// scope of their own, so the preview at the end is placed from the editor's lower left corner
// again. Open drop-down lists decide which rows are left out, and leaving them out changes only
// the drawing, not the cell's values.
void zvr_playlistitem::draw_trigger_properties() {
  zvr_preloadclip* clip =
      zvr_preloadbank::instance ? zvr_preloadbank::instance->get_clip(PreloadIndex - 1).get() : nullptr;
  if (!clip) return;

  const float W = get_width(), H = get_height();
  zvr_intcontrol& preload_index = *ed::preload_index_control;
  zvr_choice2& text_or_media = *ed::text_or_media_choice;
  zvr_choice& clear_on_end = *ed::clear_on_end_toggle;
  zvr_choice2& trigger_mode = *ed::trigger_mode_choice;
  zvr_choice2& play_mode = *ed::play_mode_choice;
  const float half = 0.5f * W;
  // A label of width L plus a control as wide as the preload index fills half the editor: with W
  // at 40 and a control 5 wide, half is 20 and L is 15.
  const float L = half - preload_index.get_width();
  const zvr_playlist* playlist = owning_playlist();
  // A cell without a playlist counts as having rehearsal off.
  const bool rehearsal = playlist && playlist->rehearsal_switch.getValue() > 0.5f;

  {
    modelview_scope part;
    matrix_translate(0.25f, H - 0.25f, 0.0f);
    modelview_scope first_row;
    matrix_translate(0.0f, -1.0f, 0.0f);

    // Left column: one label and one control per row, each row as low as the control above it.
    {
      // Closing this scope undoes all the downward steps of the left column, which is what lets
      // the right column start level with the first row.
      modelview_scope column;
      const auto row = [this, L](const char* label_text, zvr_widget& control) {
        {
          modelview_scope r;
          draw_property_label(wxGetTranslation(label_text), L);
          draw_control(control);
        }
        // Must stay outside the inner scope, which would otherwise undo the step and draw every
        // row in the same place.
        matrix_translate(0.0f, -control.get_height(), 0.0f);
      };
      row("Text or media", text_or_media);
      // The open list covers the rows below it.
      if (!text_or_media.open) {
        // The second entry of the list, counted from 0, shows the title text in place of the
        // preload index.
        if (text_or_media.selected == 1)
          row("Text", *ed::title_text_button);
        else
          row("Preload Index", preload_index);
        row("Start delay (ms)", *ed::start_delay_control);
        row("Fade in (ms)", *ed::fade_in_control);
        row("Fade out (ms)", *ed::fade_out_control);
        if (rehearsal) {
          row("Rehearsal in (ms)", *ed::rehearsal_in_control);
          row("Rehearsal out (ms)", *ed::rehearsal_out_control);
        }
        {
          modelview_scope r;
          // The toggle has its own width, so the label is measured from it instead of using L, and
          // the row still ends at half.
          draw_property_label(wxGetTranslation("Clear on end"), half - clear_on_end.get_width());
          draw_control(clear_on_end);
        }
        matrix_translate(0.0f, -clear_on_end.get_height(), 0.0f);
        // The file name is known only while the clip has media; the row is left out otherwise.
        if (clip->media) draw_property_label(clip->media->filename.GetFullName(), half);
      }
    }

    // Right column, level with the first row.
    matrix_translate(half + 0.25f, 0.0f, 0.0f);
    {
      modelview_scope r;
      draw_property_label(wxGetTranslation("Item trigger mode"), L - 1.75f);
      draw_control(trigger_mode);
    }
    if (!trigger_mode.open) {
      matrix_translate(0.0f, -clear_on_end.get_height(), 0.0f);
      {
        modelview_scope r;
        draw_property_label(wxGetTranslation("Clip play mode"), L - 1.75f);
        draw_control(play_mode);
      }
      // The repeat count is offered only for these two stored trigger modes, and only while the
      // list that would cover it is closed.
      if (!play_mode.open && (ClipTriggerMode == "auto" || ClipTriggerMode == "default")) {
        matrix_translate(0.0f, -play_mode.get_height(), 0.0f);
        draw_property_label(wxGetTranslation("Repeat Count"), L - 1.75f);
        draw_control(*ed::repeat_count_control);
      }
    }
  }

  // The preview: four choice rows high, 16:9, at the right edge.
  if (clip->media) {
    zvr_texturedbutton& preview = *ed::preview_button;
    const float h = 4.0f * play_mode.get_height();
    // With choice rows 1.5 high, h is 6 and w about 10.67.
    const float w = h * (16.0f / 9.0f);
    preview.set_box(0.0f, 0.0f, w, h);
    modelview_scope place;
    // Leaves 0.25 free at the right edge. The height offset is fixed, so with h at 6 the preview's
    // top lies 1.25 below the editor's top.
    matrix_translate(W - w - 0.25f, H - 7.25f, 0.0f);
    gl_set_color(grey);
    preview.draw_texture(preview_texture_of(*clip), 1.0, 1.0);
  }
}
