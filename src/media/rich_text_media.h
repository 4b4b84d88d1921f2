#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "media/cached_media.h"
#include "widgets/instance_counted.h"

class zvr_dialog_richtexteditor;
class zvr_dialog_richtextrenderer;
class wxRichTextBuffer;

// What the editor window tells its medium.
enum class t_richtext_editor_event { apply, closed };

// A styled text document (the toolkit's rich-text XML) shown as a picture of
// one frame. The document is drawn by the toolkit's rich-text control into an
// off-screen bitmap at the render width; the bitmap's RGB rows wait in memory
// until a layer next asks for the texture, which then uploads them into a
// held texture of the pool. The medium owns its editor window (made by
// `edit`) and, while a picture is being drawn, its renderer window. Both are
// held by weak references: a window the toolkit took down with its parent is
// never destroyed a second time. Main thread only.
class zvr_cachedrichtext : public zvr_cached_media, public zvr_instancecounted<zvr_cachedrichtext> {
 public:
  // Takes a 400 x 300 held texture. GL context current.
  zvr_cachedrichtext();
  // Destroys the editor and renderer windows and gives the texture back. GL context current.
  ~zvr_cachedrichtext() override;

  // One "MediaRichText" element: RenderWidth, RenderHeight, Background, Text.
  void save_xml(TiXmlElement* parent) override;
  // The first "MediaRichText" child: what it has replaces the values, then
  // the document is rendered and its fonts are checked.
  void load_xml(const TiXmlElement* parent, const wxString* base_path) override;
  // A new medium with a hidden editor and a copy of this document.
  zvr_cached_media* clone() override;
  // "settext" followed by a rich-text XML document replaces the document (no
  // arguments: true; anything else: false).
  bool receive_command(const osc::ReceivedMessage& message) override;
  // The same with the caller's address: a non-empty one occupies the first argument.
  bool receive_command(const osc::ReceivedMessage& message, const wxString& address_text) override;
  int32_t get_type() const override;  // 9
  // Names the medium "(zvr_richtext)" + name + a number unless it already has
  // that form, and sets the dimensions. Always true.
  bool openVerifyInit(const wxString& name) override;
  // Uploads pending pixels, then hands out the texture whatever the frame.
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) override;
  // Texture coordinates that show the picture pixel for pixel on the output.
  std::pair<double, double> get_texcoords(float x_factor, float y_factor) override;
  bool clone_on_launch() const override;  // true
  // Kind 2 (double click) opens the editor.
  void mouse_event(float x_factor, float y_factor, int32_t kind) override;
  wxString get_display_name() const override;  // "Rich Text"
  // A copy made for a launch goes with the last clip that holds it: out of
  // the media cache (deleted with the retired media at the end of the run),
  // its editor window and texture given back at once, so that a place
  // launched all night keeps no window and picture per launch.
  void on_clip_gone() override;

  // The modes are the translated "New Richtext", "Edit Richtext" and "New
  // Richtext Do Not Show Dialog" (the editor made but kept hidden). Returns
  // the medium's new name, "(zvr_no_richtext)" when no editor could be made,
  // and the present display name for any other mode.
  wxString edit(const wxString& mode);
  // Draws the document into pending pixels and takes a texture of the new size.
  void render();
  // Apply takes over the editor's document, width and background and
  // renders; closed destroys the editor window.
  void on_editor_event(t_richtext_editor_event event);
  // Replaces the document and renders it.
  void set_rich_text(const wxString& document);

  const wxString& get_rich_text() const { return rich_text; }
  int32_t get_render_width() const { return render_width; }
  int32_t get_render_height() const { return render_height; }
  const wxColour& get_background() const { return background; }
  void set_render_width(int32_t new_width) { render_width = new_width; }
  void set_background(const wxColour& colour) { background = colour; }
  uint32_t get_texture_name() const { return texture; }
  bool has_pending_pixels() const { return !pending_pixels.empty(); }
  // RGB, bottom row first; empty once uploaded.
  const std::vector<uint8_t>& get_pending_pixels() const { return pending_pixels; }
  zvr_dialog_richtexteditor* get_editor() const { return editor.get(); }
  bool has_renderer() const { return renderer.get() != nullptr; }

  // Every "fontface" attribute of every element of the document, sorted.
  static std::set<wxString> collect_font_faces(const std::string& document_bytes);
  // The faces of the document that this system lacks, sorted.
  static std::set<wxString> missing_font_faces(const wxString& document);
  // The text of the missing-fonts box.
  static wxString missing_fonts_message(const std::set<wxString>& missing);

  // Where the output render size comes from (zvrApp::get_render_size in the
  // program); without one, the output settings.
  static void set_render_size_source(std::function<void(int&, int&)> source);
  // The name `edit` gives the next new medium: "(zvr_richtext)" and the
  // run's first number plus the created count, or the first number past
  // every such name in the media cache, so that a new medium never takes
  // the name of one a show loaded.
  static wxString next_display_name();
  // Where this run's numbers start: a thousand per second since the epoch
  // at the first call, so that a show saved by an earlier run never names a
  // medium this run makes.
  static long long run_first_number();

 private:
  // Makes the renderer window when there is none; its control sized to the render width.
  zvr_dialog_richtextrenderer* prepare_renderer();
  void close_renderer();
  // A document past richtext_size_refusal gives way to the one shown, told
  // with its code; true then. Before anything reads or lays it out.
  bool refuse_oversized_text();
  // The same judgement of a document's bytes, told when refused.
  bool refuses_document(const std::string& document_bytes) const;
  // Loads the document into a control's buffer (emptied for no document).
  void load_into(wxRichTextBuffer& buffer) const;
  void take_texture(uint32_t texture_width, uint32_t texture_height);
  void set_base_dimensions();
  void check_fonts() const;

  wxWeakRef<zvr_dialog_richtexteditor> editor;      // owned; empty when none
  wxWeakRef<zvr_dialog_richtextrenderer> renderer;  // owned; exists while drawing
  wxString rich_text;  // the whole document as rich-text XML; empty for none
  // The document of the picture there is: a refused document gives way to it.
  wxString shown_text;
  int32_t render_width = 400;
  int32_t render_height = 300;
  wxColour background{255, 255, 255, 255};  // alpha is the editor's opacity
  wxString display_name;
  // RGB, bottom row first, pending width x pending height x 3; empty when
  // nothing waits. Its own size: the render width may be set anew before the upload.
  std::vector<uint8_t> pending_pixels;
  int32_t pending_width = 0;
  int32_t pending_height = 0;
  uint32_t texture = 0;  // held pooled texture; 0 when none
  bool launch_copy = false;  // made by clone for a launch, until it is let go
};

// Makes the factory build rich-text media and answer "New Richtext" with the
// editor; the output render size comes from `render_size`.
void install_rich_text_kind(std::function<void(int&, int&)> render_size);
