/*
 * Builds the controls of a clip's settings panel once, on demand, and brings them into line with
 * the clip's state. The builder creates the media, effect, tab and audio controls, attaches them
 * to the clip under fixed child indices, and calls the two sync methods to fill in current values.
 * Those methods read the clip's medium, audio channel and fade, and return early when what they
 * need is absent. The media cache, effect manager and audio manager may each be missing; the
 * controls are still built.
 */
#include "clips/clip.h"

#include <algorithm>

#include <wx/intl.h>

#include "controls/integer_control.h"
#include "core/singleton.h"
#include "effects/effect_manager.h"
#include "media/audio_manager.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"

namespace {

// The media cache's list, or none while there is no cache (the choice then stays empty).
wxArrayString* media_list(wxArrayString zvr_globalmediacache::*list) {
  // The pointer to member picks one of the cache's arrays, and the result is the address of that
  // array, not a copy.
  return g_globalmediacache ? &(g_globalmediacache->*list) : nullptr;
}

// The number of output channels of the open audio output; 0 without an
// audio manager. A clip never brings the audio manager into being.
int32_t output_channel_count() {
  // A successful request is paired with a release, so the count is read before letting go; a null
  // result returns without releasing.
  zvr_audiomanager* audio = Singleton<zvr_audiomanager>::request_existing();
  if (!audio) return 0;
  const int32_t count = audio->output_channel_count();
  Singleton<zvr_audiomanager>::release();
  return count;
}

}  // namespace

void zvr_clip::create_settings_panel() {
  // A second run would append another four entries to the effect vectors. The flag is raised
  // before any control exists, so a call arriving during construction also returns here.
  if (settings_panel_built) return;
  settings_panel.show_scrollbar = true;
  settings_panel_built = true;

  movie_choice = zvr_wptr<zvr_choice2>(new zvr_choice2);
  live_choice = zvr_wptr<zvr_choice2>(new zvr_choice2);
  flash_choice = zvr_wptr<zvr_choice2>(new zvr_choice2);
  picture_choice = zvr_wptr<zvr_choice2>(new zvr_choice2);
  text_choice = zvr_wptr<zvr_choice2>(new zvr_choice2);
  richtext_choice = zvr_wptr<zvr_choice2>(new zvr_choice2);

  const struct {
    zvr_wptr<zvr_choice2>* choice;
    wxArrayString zvr_globalmediacache::*list;
    uint32_t rows;
  } media_choices[] = {
      {&movie_choice, &zvr_globalmediacache::movies, 8},
      {&live_choice, &zvr_globalmediacache::live_devices, 3},
      {&flash_choice, &zvr_globalmediacache::flash_media, 8},
      {&picture_choice, &zvr_globalmediacache::stills, 8},
      {&text_choice, &zvr_globalmediacache::text_prototypes, 1},
      {&richtext_choice, &zvr_globalmediacache::richtext_prototypes, 1},
  };
  // Straight into the box: the choice's own set_x2 would rebuild its rows.
  for (const auto& entry : media_choices) (*entry.choice)->box.x2 = 14.0f;
  for (const auto& entry : media_choices) {
    (*entry.choice)->set_elements(media_list(entry.list));
    (*entry.choice)->set_visible_rows(entry.rows);
  }
  // Selecting happens before the choices get the clip as their parent below.
  sync_media_choices();

  const zvr_wptr<zvr_widget> self(this);
  // The index given here is how the clip tells its children apart, so these numbers must agree
  // with the code that handles child changes.
  movie_choice->set_parent(self, 24);
  live_choice->set_parent(self, 25);
  flash_choice->set_parent(self, 26);
  text_choice->set_parent(self, 28);
  richtext_choice->set_parent(self, 29);
  picture_choice->set_parent(self, 27);

  open_button = zvr_wptr<zvr_textbutton>(new zvr_textbutton);
  open_button->font_size = 18;
  open_button->set_x2(14.0f);
  open_button->text = wxGetTranslation("Open ") + "...";
  open_button->set_parent(self, 30);

  reload_button = zvr_wptr<zvr_textbutton>(new zvr_textbutton);
  reload_button->font_size = 18;
  reload_button->set_x2(14.0f);
  reload_button->text = wxGetTranslation("Reload media");
  reload_button->set_parent(self, 33);

  wxArrayString* effect_list = g_effectmanager ? &g_effectmanager->effect_names : nullptr;
  for (int32_t j = 0; j < 4; ++j) {
    effect_choices.push_back(zvr_wptr<zvr_choice2>(new zvr_choice2));
    zvr_choice2& choice = *effect_choices.back();
    choice.set_x2(13.0f);
    choice.set_elements(effect_list);
    choice.set_visible_rows(12);
    // The choice and the numbered button of one slot share an index: slot 0 uses 10 for both and
    // its button reads 1, slot 3 uses 13 and reads 4.
    choice.set_parent(self, 10 + j);

    effect_slot_buttons.push_back(zvr_wptr<zvr_textbutton>(new zvr_textbutton));
    zvr_textbutton& button = *effect_slot_buttons.back();
    button.set_parent(self, 10 + j);
    button.text = wxString::Format("%d", j + 1);
  }

  // Field writes only: showing the chain must not report a choice to the clip.
  for (std::size_t k = 0; k < effect_names.size() && k < effect_choices.size(); ++k) {
    zvr_choice2& choice = *effect_choices[k];
    // Without an effect manager there is no list to search, and the slot keeps its initial
    // display.
    if (!choice.elements) continue;
    // The search is case-sensitive and yields -1 for a name that is not registered; such a slot is
    // left unselected while effect_names keeps the name.
    const int i = choice.elements->Index(effect_names[k], true);
    if (i < 0 || i >= static_cast<int>(choice.elements->size())) continue;
    choice.selected = i;
    choice.scroll_offset = static_cast<float>(i);
    choice.refresh_rows();
    choice.update_shown_text();
  }

  media_tab_button = zvr_wptr<zvr_textbutton>(new zvr_textbutton);
  effects_tab_button = zvr_wptr<zvr_textbutton>(new zvr_textbutton);
  media_tab_button->box = t_rect4f{0.0f, 0.0f, 7.0f, 1.0f};
  effects_tab_button->box = media_tab_button->box;
  media_tab_button->text = wxGetTranslation("Media");
  effects_tab_button->text = wxGetTranslation("Effects");
  media_tab_button->set_parent(self, 21);
  effects_tab_button->set_parent(self, 22);
  // Holds the child index of a tab button, here the media tab, rather than a position counted from
  // zero.
  active_tab = 21;

  const int32_t channels = output_channel_count();
  index_channel_control = zvr_wptr<zvr_intcontrol>(new zvr_intcontrol(0));
  zvr_intcontrol& channel_control = *index_channel_control;
  channel_control.label = wxGetTranslation("Index Channel:");
  channel_control.shown_label = channel_control.label;
  channel_control.update_text(19);
  channel_control.set_x2(12.0f);
  channel_control.min_value = 1;
  // Channel 1 stays valid without an open output: with a maximum of 0 the
  // control's clamp would show 0 and hand the clip channel -1.
  channel_control.max_value = std::max(channels, channel_control.min_value);
  channel_control.step = 1;
  const int32_t before = channel_control.value;
  // Clamped by hand to 1..max_value, so a value of 0 becomes 1; the text is redone only if the
  // number moved.
  channel_control.value = channel_control.value > channel_control.max_value ? channel_control.max_value
                                                                            : std::max(channel_control.value, 1);
  if (channel_control.value != before) channel_control.update_text(19);
  channel_control.set_parent(self, 36);

  audio_fade_slider = zvr_wptr<zvr_slider>(new zvr_slider);
  zvr_slider& fade = *audio_fade_slider;
  fade.set_box(0.0f, 0.0f, 14.0f, 1.0f);
  fade.horizontal = true;
  fade.resize_flags = 2;
  // Slider values are fractions of value_low..value_high, so 0.5 on the range 0 to 2 stands for a
  // fade of 1.0.
  fade.setDefaultValue(0.5f);
  fade.value_low = 0.0;
  fade.value_high = 2.0;
  fade.set_parent(self, 37);

  // Has to follow the creation of both audio controls, since it does nothing while either is
  // missing.
  sync_audio_controls();
}

// Finds the medium's entry by its full path in the one choice that fits its type. Choices that do
// not exist yet are skipped, so this can run before the panel is built.
void zvr_clip::sync_media_choices() {
  if (!media) return;
  const wxString path = media->filename.GetFullPath();
  const auto select = [&path](zvr_wptr<zvr_choice2>& choice) {
    if (choice) choice->select_string(path);
  };
  const bool rich_text = media->get_type() == media_kind::rich_text;
  switch (media->get_type()) {
    // Picture folders are looked up in the movie choice, as they have none of their own.
    case media_kind::picture_folder:
    case media_kind::movie:
      select(movie_choice);
      break;
    case media_kind::still_picture:
      select(picture_choice);
      break;
    case media_kind::flash:
      select(flash_choice);
      break;
    case media_kind::live_capture:
      select(live_choice);
      break;
    case media_kind::text:
      select(text_choice);
      break;
    default:
      break;
  }
  // Rich text is matched by a label instead of a path: a clip showing rich text gets the edit
  // entry, any other medium the new entry.
  if (richtext_choice)
    richtext_choice->select_string(wxGetTranslation(rich_text ? "Edit Richtext" : "New Richtext"));
}

void zvr_clip::sync_audio_controls() {
  if (!index_channel_control || !audio_fade_slider) return;
  zvr_intcontrol& channel_control = *index_channel_control;
  // The clip counts channels from 0 and the control from 1. With audio_channel 5 and a max_value
  // of 2, c is 6 and the control shows 2, while the clip still holds 5 afterwards.
  const int32_t c = audio_channel + 1;
  channel_control.value =
      channel_control.max_value < c ? channel_control.max_value : std::max(channel_control.min_value, c);
  // The control reports its clamped number back; the clip keeps the channel
  // it was given, so a show loaded where fewer outputs exist loses nothing.
  const int32_t configured = audio_channel;
  channel_control.update_text(19);
  audio_channel = configured;
  // Comes after the channel is restored, so the clamped number is not what gets published.
  publish_sync_values();

  zvr_slider& fade = *audio_fade_slider;
  const double lo = fade.value_low;
  const double hi = fade.value_high;
  // Turns the fade into a slider fraction: 0.5 on 0 to 2 gives 0.25, and 3 is clamped to 2 and
  // gives 1. An empty range is skipped because it would divide by zero.
  if (hi != lo) fade.setValue(static_cast<float>((std::clamp(audio_fade, lo, hi) - lo) / (hi - lo)));
}
