/*
 * Draws the media page of a clip and composes the text lines that describe its medium. The page
 * runs from top to bottom by moving the matrix, so a changed step shifts whatever is drawn after
 * it. The texts are composed again at each drawing that gets as far as the medium's information,
 * while the buttons showing them are kept in media_info_buttons. set_media deletes those buttons
 * when the clip changes its medium, and the next drawing makes new ones.
 */
#include "clips/clip_media_page.h"

#include <mutex>
#include <string>

#include <wx/intl.h>

#include "clips/clip.h"
#include "clips/clip_card_colours.h"
#include "controls/control_drawing.h"
#include "controls/integer_control.h"
#include "core/matrix_stack.h"
#include "media/cached_media.h"
#include "widgets/text_renderer.h"

namespace {

wxString decimal(uint32_t n) { return wxString::Format("%u", n); }

// Labels of the page, at 18 pixels, 4 pixels above the current origin.
void draw_label(const char* text) {
  gl_set_color(clip_card_colours::label);
  // Without a font the text is skipped, but the layout stays the same, because the caller moves
  // the matrix and not this function.
  if (g_glfont) g_glfont->draw_string(18, std::string(wxGetTranslation(text).mb_str(wxConvISO8859_1)), 0.0, 4.0);
}

}  // namespace

// Name, size and length take indices 0 to 2 even when the length is an empty string.
// draw_media_page relies on this when it refreshes the first three buttons by index.
std::vector<wxString> media_info_lines(zvr_cached_media& medium, const wxString& owner_info) {
  uint32_t width = 0, height = 0, frames = 0;
  {
    // A still's loader thread sets the size once it has read the file.
    std::lock_guard<std::recursive_mutex> lock(medium.frame_mutex);
    // Copied out under one lock, so that width, height and frame count belong together; the text
    // is composed after the lock is released.
    width = medium.width;
    height = medium.height;
    frames = medium.frame_count;
  }
  // Loaded once, so the test against 0 and the division use the same value. With 250 frames of 40
  // ms the line ends in 250/25.00fps, from 1000 / 40.
  const float frame_ms = medium.frame_time.load();
  std::vector<wxString> lines;
  lines.push_back("Name:" + medium.filename.GetFullPath() + " " + owner_info);
  lines.push_back("Size:" + decimal(width) + "x" + decimal(height));
  // The C locale's point whatever the program's locale.
  lines.push_back(frame_ms > 0.0f ? wxGetTranslation("Length:") + decimal(frames) + "/" +
                                        wxString::FromCDouble(1000.0 / static_cast<double>(frame_ms), 2) + "fps"
                                  : wxString());
  if (!medium.video_codec_name.empty())
    lines.push_back(wxGetTranslation("Video:") + medium.video_codec_name + " / " + medium.pixel_format_label + " " +
                    owner_info);
  if (!medium.audio_codec_name.empty()) {
    lines.push_back(wxGetTranslation("Audio:") + medium.audio_codec_name);
    lines.push_back(wxGetTranslation("Channels:") + decimal(medium.channel_count) + " / " +
                    decimal(medium.sample_rate) + " Hz");
    lines.push_back(wxGetTranslation("Audio Bitrate:") + decimal(medium.audio_bit_rate));
  }
  return lines;
}

// Leaves the matrix at the last row it reached, which depends on the path taken, so the caller has
// to restore it.
void zvr_clip::draw_media_page() {
  if (!open_button) return;
  // One row is the open button's height plus a small gap: a height of 1.0 gives steps of 1.1875.
  const float s = open_button->get_height() + 0.1875f;
  matrix_translate(0.1f * s, -s, 0.0f);
  gl_set_color(clip_card_colours::control);
  open_button->draw();
  matrix_translate(0.0f, -s, 0.0f);

  const struct {
    const char* label;
    zvr_wptr<zvr_choice2>& choice;
  } kinds[] = {
      {"Video Media", movie_choice}, {"Live Media", live_choice},   {"Flash Media", flash_choice},
      {"Images", picture_choice},    {"Rich Text", richtext_choice}, {"Text", text_choice},
  };
  for (const auto& kind : kinds) {
    draw_label(kind.label);
    matrix_translate(0.0f, -s, 0.0f);
    // A choice that is gone leaves its row blank; the matrix moves on regardless, so the kinds
    // below keep their places.
    if (zvr_choice2* choice = kind.choice.get()) {
      choice->draw();
      // An open list covers the rest of the page.
      if (choice->open) return;
    }
    matrix_translate(0.0f, -s, 0.0f);
  }
  draw_label("Video Info");

  create_settings_panel();
  if (media) {
    const std::vector<wxString> lines = media_info_lines(*media, media->get_status_text(zvr_wptr<zvr_widget>(this)));
    // The list is empty at the first drawing after a change of medium. Later drawings reuse the
    // buttons and replace texts in place.
    if (media_info_buttons.empty()) {
      for (const wxString& line : lines) {
        auto* button = new zvr_textbutton;  // the clip deletes it with the medium's lines
        button->font_size = 18;
        button->set_x2(open_button->get_width());
        button->text = line;
        media_info_buttons.push_back(zvr_wptr<zvr_textbutton>(button));
      }
    } else {
      // Name, size and length follow the medium; the stream lines stay as made.
      for (std::size_t i = 0; i < 3 && i < lines.size() && i < media_info_buttons.size(); ++i)
        if (zvr_textbutton* button = media_info_buttons[i].get()) button->text = lines[i];
    }
    for (const zvr_wptr<zvr_textbutton>& line : media_info_buttons) {
      zvr_textbutton* button = line.get();
      if (!button) continue;
      matrix_translate(0.0f, -button->get_height(), 0.0f);
      gl_set_color(clip_card_colours::none);
      button->draw();
    }
  }

  // The row takes no space when the medium can't be reloaded, so the sound controls then move up.
  if (media && media->is_reloadable() && reload_button) {
    matrix_translate(0.0f, -reload_button->get_height(), 0.0f);
    gl_set_color(clip_card_colours::active);
    reload_button->draw();
  }

  if (media && media->has_audio()) {
    // From here the rows step by fixed distances and no longer by the open button's height.
    matrix_translate(0.0f, -2.5f, 0.0f);
    draw_label("Clip Audio");
    matrix_translate(0.0f, -1.25f, 0.0f);
    draw_label("Volume");
    matrix_translate(0.0f, -1.25f, 0.0f);
    gl_set_color(clip_card_colours::control);
    audio_fade_slider->draw();
    matrix_translate(0.0f, -1.25f, 0.0f);
    gl_set_color(clip_card_colours::control);
    index_channel_control->draw();
    matrix_translate(0.0f, -1.25f, 0.0f);
    gl_set_color(clip_card_colours::control);
    // The qualified calls pick which base class draws the toggle: the skinned look above 0.5, the
    // plain button otherwise. finish_construction sets it to exactly 1 or 0.
    if (cascading_fade_toggle.getValue() > 0.5f)
      cascading_fade_toggle.zvr_skinnedbutton::draw();
    else
      cascading_fade_toggle.zvr_button::draw();
    // Moves to the right without going down, so the label stands beside the toggle.
    matrix_translate(1.25f, 0.0f, 0.0f);
    draw_label("Cascaded Fade");
  }
}
