#pragma once
#include <GL/glew.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

#include <wx/string.h>

#include "controls/panel.h"
#include "controls/text_buttons.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "widgets/widget_registry.h"

// One page of a notebook: its tab's text, the owner member that draws it and the tab.
template <class Owner>
struct t_notebook_page {
  wxString name;
  Owner* owner = nullptr;
  void (Owner::*draw_page)() = nullptr;
  // Owned; handed to the registry's deferred deletion when the page goes, so
  // that a tab still on the call stack (its own release) outlives the change.
  std::unique_ptr<zvr_textbutton> tab;
};

// A panel with a row of tabs along its top edge and one content area in
// which the current page draws itself; the fourth page follows the owner's
// selection (set_context_page). Main thread only.
template <class Owner>
class zvr_notebookpanel : public zvr_panel {
 public:
  using page_drawer = void (Owner::*)();

  ~zvr_notebookpanel() override {
    for (auto& page : pages) page.tab.reset();
  }

  t_notebook_page<Owner> make_page(const wxString& page_name, Owner* owner, page_drawer drawer, int32_t index) {
    t_notebook_page<Owner> page;
    page.name = page_name;
    page.owner = owner;
    page.draw_page = drawer;
    page.tab = std::make_unique<zvr_textbutton>();
    page.tab->text = page_name;
    page.tab->set_y2(tab_height);
    page.tab->set_parent(zvr_wptr<zvr_widget>(this), index);
    return page;
  }

  void add_page(const wxString& page_name, Owner* owner, page_drawer drawer) {
    pages.push_back(make_page(page_name, owner, drawer, static_cast<int32_t>(pages.size())));
    current_page = 0;
  }

  // Page 3 shows `drawer` under `page_name`; the current page stays.
  void set_context_page(const wxString& page_name, Owner* owner, page_drawer drawer) {
    if (pages.size() > 3 && pages[3].draw_page == drawer) return;
    t_notebook_page<Owner> page = make_page(page_name, owner, drawer, 3);
    if (pages.size() <= 3) {
      pages.push_back(std::move(page));
      return;
    }
    retire(pages[3]);
    pages[3] = std::move(page);
  }

  // Drops page 3 (the context page) when there is one.
  void remove_context_page() {
    if (pages.size() <= 3) return;
    for (auto it = pages.begin() + 3; it != pages.end(); ++it) retire(*it);
    pages.erase(pages.begin() + 3, pages.end());
  }

  void draw() override {
    matrix_push();
    float lifted = 0.0f;
    gl_set_color(0.25f, 0.25f, 0.25f, 1.0f);
    zvr_widget::draw();
    if (pages.empty()) {
      matrix_pop();
      return;
    }
    const float w = get_width() / static_cast<float>(pages.size());
    matrix_translate(0.0f, 0.0f, 0.01f);
    lifted += 0.01f;
    matrix_push();
    matrix_translate(box.x1, box.y2 - tab_height, 0.0f);
    for (auto& page : pages) {
      if (!page.tab) throw std::runtime_error("Null pointer");
      page.tab->box.x1 = 0.0f;
      page.tab->box.y1 = 0.0f;
      page.tab->set_x2(w);
      page.tab->set_y2(tab_height);
      gl_set_color(0.25f, 0.25f, 0.25f, 1.0f);
      page.tab->draw();
      matrix_translate(w, 0.0f, 0.0f);
    }
    matrix_pop();

    // The content, clipped to the panel below the tab row.
    const t_rect4f& tab_rect = pages.front().tab->screen_rect;
    const float tab_pixels = tab_rect.y2 - tab_rect.y1;
    {
    zvr_scissorstate saved;
    push_scissor(saved, screen_rect.x1, screen_rect.y1, screen_rect.x2, screen_rect.y2 - tab_pixels);
    const bool scissor_was = scissor_set_enabled(true);
    struct scissor_back {
      zvr_scissorstate& s;
      bool was;
      ~scissor_back() {
        pop_scissor(s);
        scissor_set_enabled(was);
      }
    } back{saved, scissor_was};
    if (current_page >= 0 && static_cast<std::size_t>(current_page) < pages.size()) {
      matrix_push();
      matrix_translate(box.x1, box.y2 - tab_height, 0.0f);
      const t_notebook_page<Owner>& page = pages[static_cast<std::size_t>(current_page)];
      try {
        if (page.owner && page.draw_page) (page.owner->*page.draw_page)();
      } catch (...) {
        matrix_pop();
        matrix_pop();
        throw;
      }
      matrix_pop();
    }
    }
    draw_frame(w, lifted);
  }

  // A tab's release makes its page current; the owner hears of it before and after.
  void child_changed(float child, float v, float extra, float kind) override {
    zvr_panel::child_changed(child, v, extra, kind);
    const auto index = static_cast<int32_t>(child);
    if (static_cast<int32_t>(kind) == 1 && index >= 0 && static_cast<std::size_t>(index) < pages.size())
      current_page = index;
    if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), v, extra, kind);
  }

  std::vector<t_notebook_page<Owner>> pages;
  int32_t current_page = -1;
  float tab_height = 1.0f;

 private:
  static void retire(t_notebook_page<Owner>& page) {
    if (page.tab && g_widgetregistry)
      g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(page.tab.release()));
    page.tab.reset();
  }

  void draw_frame(float w, float lifted) {
    // The frame, open around the current tab.
    const float t = tab_height;
    const float c = static_cast<float>(current_page < 0 ? 0 : current_page);
    const bool depth_was = gl_set_enabled(GL_DEPTH_TEST, false);
    gl_set_color(0.8f, 0.8f, 0.8f, 0.8f);
    const float x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
    const float points[9][2] = {{x1, y1}, {x1, y2 - t}, {x1 + c * w, y2 - t}, {x1 + c * w, y2}, {x1 + (c + 1) * w, y2},
                                {x1 + (c + 1) * w, y2 - t}, {x2, y2 - t}, {x2, y1}, {x1, y1}};
    glBegin(GL_LINE_LOOP);
    for (const auto& p : points) glVertex2f(p[0], p[1]);
    glEnd();
    gl_set_enabled(GL_DEPTH_TEST, depth_was);
    if (show_scrollbar) draw_scrollbar(x1, y1, x2, y2 - t);
    matrix_translate(0.0f, 0.0f, -lifted);
    matrix_pop();
  }

};
