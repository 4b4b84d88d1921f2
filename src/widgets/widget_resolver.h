#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "core/weak_pointer.h"

class zvr_widget;

// Turns an address under "/zvr/" into the widget it denotes at the moment
// of the call ("active" parts follow the show's selection, numbers count
// from 1); anything that does not resolve gives an empty pointer. The
// reverse, a widget's address, is get_path. It reaches the show through
// widget_resolver_links(). A singleton made during the GL start-up,
// reached through Singleton<zvr_widgetresolver>. Main thread only.
class zvr_widgetresolver {
 public:
  // The tokens of an address after its branch word, read one by one; a
  // token past the end is the empty string.
  class token_reader {
   public:
    explicit token_reader(std::vector<wxString> tokens, std::size_t position = 0);
    wxString next();
    bool at_end() const { return position_ >= tokens_.size(); }
    std::size_t remaining() const { return at_end() ? 0 : tokens_.size() - position_; }

   private:
    std::vector<wxString> tokens_;
    std::size_t position_;
  };

  zvr_widgetresolver();
  // Deletes the JavaScript receiver when it still lives.
  ~zvr_widgetresolver();
  zvr_widgetresolver(const zvr_widgetresolver&) = delete;
  zvr_widgetresolver& operator=(const zvr_widgetresolver&) = delete;

  // The address is the caller's copy: the fixture rewrite changes only it.
  zvr_wptr<zvr_widget> resolve(wxString address);
  // The tokens after a layer's number (also a fixture's "layer").
  zvr_wptr<zvr_widget> resolve_clip_part(const zvr_wptr<zvr_widget>& layer, token_reader& tokens);
  // The component below a colour control (type id 34).
  zvr_wptr<zvr_widget> resolve_color_part(const zvr_wptr<zvr_widget>& widget, token_reader& tokens);

  // The address under which resolve finds the widget: its name, its place
  // in a layer or a layer's clip, or its label under the name of the widget
  // that lists it; empty when it has none. An empty
  // pointer raises "Null pointer".
  static wxString get_path(const zvr_wptr<zvr_widget>& widget);

  // The address split at "/", empty parts left out.
  static std::vector<wxString> split_address(const wxString& address);

  // What an address's answer depends on, read from its text alone (before
  // any fixture rewrite, which only touches branch addresses).
  enum class t_address_kind {
    never,  // fewer than two tokens or not under "zvr": always empty
    name,   // the registry's name map alone
    live,   // a fixed address or a branch: follows the show's state
  };
  static t_address_kind address_kind(const wxString& address);

  // Stands for "/zvr/javascript"; made on first use.
  zvr_wptr<zvr_widget> javascript_widget;

 private:
  // The fixture form of an "active" address when fixture translation is
  // on; false when it names no active track (nothing resolves then).
  bool rewrite_fixture_address(wxString& address) const;
  zvr_wptr<zvr_widget> javascript_receiver();

  zvr_wptr<zvr_widget> resolve_set(token_reader& tokens);
  zvr_wptr<zvr_widget> resolve_playlist(token_reader& tokens);
  zvr_wptr<zvr_widget> resolve_render(token_reader& tokens, std::size_t address_tokens);
  zvr_wptr<zvr_widget> resolve_track(token_reader& tokens);
  zvr_wptr<zvr_widget> resolve_preload(token_reader& tokens);
  zvr_wptr<zvr_widget> resolve_fixture(token_reader& tokens);
  zvr_wptr<zvr_widget> resolve_keystone(token_reader& tokens);

  // Owned here: nothing else keeps a widget that is neither a root nor a child.
  std::unique_ptr<zvr_widget> javascript_owner_;
};
