// Before any toolkit header: the toolkit defines _UNICODE, which would switch
// the parser's header to wide strings that the installed library does not have.
#include <muParser.h>

#include "clips/clip.h"

void zvr_clip::compile_condition(const wxString& text, const zvr_wptr<zvr_widget>& target, int32_t value,
                                 bool /*once*/) {
  // A clip condition fires once.
  zvr_widget::compile_condition(text, target, value, true);
  condition_parser->DefineVar("progress_as_ms", &progress_as_ms);
  condition_parser->DefineVar("position_as_ms", &position_as_ms);
  condition_parser->DefineVar("begin_as_ms", &begin_as_ms);
  condition_parser->DefineVar("end_as_ms", &end_as_ms);
  condition_parser->DefineVar("one_frame_in_ms", &one_frame_in_ms);
  update_times();
}
