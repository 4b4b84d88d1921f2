// Drawing of the container's grid: row comments, cells, the current-cue
// bracket and the outline of a multi-selection; and the shared outline shader.
#include <GL/glew.h>

#include <algorithm>

#include "gl/glsl_proxy.h"
#include "controls/control_drawing.h"
#include "controls/text_buttons.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

namespace {

// Restores the scissor state saved at construction on every way out.
class scissor_restore {
 public:
  scissor_restore() : saved_(scissor_current()) {}
  ~scissor_restore() { pop_scissor(saved_); }
  scissor_restore(const scissor_restore&) = delete;
  scissor_restore& operator=(const scissor_restore&) = delete;

 private:
  const zvr_scissorstate saved_;
};

// Line width back to 1 on every way out.
class line_width_scope {
 public:
  // The previous width is not saved, so leaving a nested scope would set the outer one back to 1
  // as well.
  explicit line_width_scope(float width) { glLineWidth(width); }
  ~line_width_scope() { glLineWidth(1.0f); }
  line_width_scope(const line_width_scope&) = delete;
  line_width_scope& operator=(const line_width_scope&) = delete;
};

void set_colour(const float (&c)[4]) { gl_set_color(c[0], c[1], c[2], c[3]); }

// xy holds tightly packed x, y pairs in client memory, read during the draw call, so a local array
// is enough. The vertex array must already be enabled.
void draw_lines(GLenum mode, const GLfloat* xy, GLsizei points) {
  glVertexPointer(2, GL_FLOAT, 0, xy);
  glDrawArrays(mode, 0, points);
}

}  // namespace

// Hands out the owning pointer by reference: build_outline_shader fills it and the last
// container's destructor empties it, after which a new container's draw builds it again.
std::unique_ptr<zvr_glslproxy>& zvr_playlistcontainer::shared_outline_shader() {
  static std::unique_ptr<zvr_glslproxy> shader;
  return shader;
}

zvr_glslproxy* zvr_playlistcontainer::outline_shader() { return shared_outline_shader().get(); }

void zvr_playlistcontainer::build_outline_shader() {
  std::unique_ptr<zvr_glslproxy>& shader = shared_outline_shader();
  // A program that failed to load stays in place and is not retried each frame;
  // draw_selection_outline checks valid() before using it.
  if (shader) return;
  shader = std::make_unique<zvr_glslproxy>();
  shader->load_program_files("flurry_line_shader", "shaders/flurry_outline.vert", "shaders/flurry_outline.frag");
}

void zvr_playlistcontainer::draw() {
  build_outline_shader();
  modelview_scope outer;
  matrix_translate(0.0f, 0.0f, 0.01f);
  zvr_widget::draw();
  // Saved before clip_scissor narrows the area, and put back on the early return too.
  const scissor_restore scissor;
  clip_scissor();
  if (columns.empty()) return;
  draw_grid();
}

void zvr_playlistcontainer::draw_grid() {
  matrix_translate(0.0f, 0.0f, 0.01f);
  modelview_scope grid;
  const double w0 = column_width(0);
  const double height = static_cast<double>(get_height());
  const double width = static_cast<double>(get_width());
  matrix_translate(0.0f, static_cast<float>(height), 0.0f);

  const double rows = static_cast<double>(cue_count());
  double scroll = 0.0;
  if (rows - height > 0.0) {
    const double v = playlist ? static_cast<double>(playlist->vertical_scroll.getValue()) : 1.0;
    // Rows are one unit high, so counts and heights compare directly. The bar reads 1 at the top:
    // with 20 cues, height 8 and v = 0.25, the grid moves up 0.75 * 12 = 9 rows.
    scroll = (1.0 - v) * (rows - height);
    matrix_translate(0.0f, static_cast<float>(scroll), 0.0f);
  }
  double total = w0;
  for (std::size_t c = 0; c < columns.size(); ++c) total += column_width(c + 1);
  if (total - width > 0.0) {
    const double h = playlist ? static_cast<double>(playlist->horizontal_scroll.getValue()) : 0.0;
    // Zero or negative, moving the grid left: at h = 1 its right edge meets the widget's.
    matrix_translate(static_cast<float>(h * (width - total)), 0.0f, 0.0f);
  }

  {
    const int32_t marked_cue = current_cue - 1;
    // Asked once per draw. With current_cue at 0 or -33, marked_cue is negative and matches no
    // row.
    const bool marked_running = current_cue > 0 && current_cue_time_ms() > 0;
    modelview_scope cells;
    matrix_translate(0.0f, -1.0f, 0.0f);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const double wc = column_width(c + 1);
      {
        modelview_scope column;
        const zvr_playlistcolumn& cells_of_column = columns[c];
        for (std::size_t q = 0; q < cells_of_column.size(); ++q) {
          zvr_playlistitem& cell = *cells_of_column[q];
          // Every box follows the widths, visible or not: the mouse and the outline read them.
          cell.set_x2(static_cast<float>(wc));
          cell.set_y2(1.0f);
          const double offset = scroll - static_cast<double>(q);
          // Keeps a spare row at either end: with scroll 9 and height 8, rows 8 to 18 are drawn.
          if (-1.0 - height <= offset && offset <= 1.0) {
            modelview_scope row;
            if (c == 0 && q < row_comments.size()) {
              zvr_editabletextbutton& comment = *row_comments[q];
              if (marked_running && static_cast<int32_t>(q) == marked_cue)
                set_colour(running_cue_green);
              else
                set_colour(row_comment_grey);
              comment.set_y2(1.0f);
              comment.set_x2(static_cast<float>(w0));
              comment.draw();
              // Undone with the row scope, so it shifts only this row's cell in column 0.
              matrix_translate(comment.get_width(), 0.0f, 0.0f);
            }
            cell.draw_cell();
          }
          // Skipped rows must step down too, or the visible ones would land too high.
          matrix_translate(0.0f, -1.0f, 0.0f);
        }
      }
      // The column scope has returned to the top row. Column 0 also holds the comments, so the
      // step past it includes w0: 9 + 4.5 = 13.5 at default widths.
      matrix_translate(static_cast<float>(wc + (c == 0 ? w0 : 0.0)), 0.0f, 0.0f);
    }
  }

  // The bracket around the row of cue current_cue - 1, open on its left.
  matrix_translate(0.0f, 0.0f, 0.02f);
  {
    modelview_scope marker;
    const float k = static_cast<float>(current_cue);
    const float x0 = static_cast<float>(w0), x1 = static_cast<float>(total);
    // Row q spans -q - 1 to -q, so current_cue 3 gives -3 to -2, which is row 2. At 0 or -33 the
    // strip lies above the first row.
    const GLfloat strip[8] = {x0, 1.0f - k, x1, 1.0f - k, x1, -k, x0, -k};
    const line_width_scope wide(2.5f);
    set_colour(current_cue_marker_grey);
    draw_lines(GL_LINE_STRIP, strip, 4);
  }

  matrix_translate(0.0f, 0.0f, 0.01f);
  if (selection.size() >= 2) draw_selection_outline(w0);
}

// Draws one rectangle around all selected cells, enclosing unselected ones between them. Cell
// boxes are local, so each is shifted by the widths to its left and by its cue.
void zvr_playlistcontainer::draw_selection_outline(double w0) {
  float bx1 = 0.0f, by1 = 0.0f, bx2 = 0.0f, by2 = 0.0f;
  for (const zvr_wptr<zvr_playlistitem>& entry : selection) {
    const zvr_playlistitem& cell = *entry;
    double shift_x = 0.0;
    for (int32_t c = 0; c < cell.column; ++c) shift_x += cell.container->column_width(static_cast<std::size_t>(c) + 1);
    const float sx = static_cast<float>(shift_x), sy = static_cast<float>(cell.cue);
    const float x1 = cell.box.x1 + sx, x2 = cell.box.x2 + sx;
    const float y1 = cell.box.y1 - sy, y2 = cell.box.y2 - sy;
    // A box of no width means no cell has been taken yet. The first one replaces it; merging with
    // the zeros would stretch the outline to the grid's corner.
    if (fp_eq(bx2, bx1)) {
      bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
    } else {
      bx1 = std::min(bx1, x1);
      by1 = std::min(by1, y1);
      bx2 = std::max(bx2, x2);
      by2 = std::max(by2, y2);
    }
  }
  modelview_scope outline;
  matrix_translate(static_cast<float>(w0), -1.0f, 0.0f);
  const line_width_scope wide(2.5f);
  zvr_glslproxy* shader = outline_shader();
  // Without a usable program the loop is still drawn, in the colour the marker left set.
  const bool use_shader = shader && shader->valid();
  if (use_shader) {
    glUseProgram(shader->program());
    // glUniform1f acts on the program in use, so glUseProgram has to come first.
    glUniform1f(shader->get_uniform_location("framecount"), static_cast<float>(frame_counter.load()));
  }
  const GLfloat loop[8] = {bx1, by1, bx1, by2, bx2, by2, bx2, by1};
  draw_lines(GL_LINE_LOOP, loop, 4);
  if (use_shader) glUseProgram(0);
}
