// Before any toolkit header: the toolkit defines _UNICODE, which would switch
// the parser's header to wide strings that the installed library does not have.
#include <muParser.h>
#include <string>
#include <type_traits>
static_assert(std::is_same<mu::string_type, std::string>::value,
              "muParser.h must come before every toolkit header");

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <wx/regex.h>

#include "core/logging.h"
#include "core/process_state.h"
#include "core/text_codec.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

// A condition text split into its sides and operator, each side with a
// parser of its own that is parsed on its first evaluation and evaluated from
// bytecode afterwards: conditions cost no parse per frame. A side that fails
// to parse stays unparsed and fails (and is reported) again every frame.
struct t_condition_sides {
  bool matches = false;
  std::string left;
  std::string right;
  wxString op;
  std::unique_ptr<mu::Parser> left_parser;
  std::unique_ptr<mu::Parser> right_parser;
  // Variables of the widget's condition parser when the side parsers were
  // made; owners (clips) define more after compiling.
  std::size_t variable_count = 0;
};

// By text: entries of the same text share their parsers, whose evaluation
// keeps no state of its own.
struct t_condition_cache {
  std::map<wxString, t_condition_sides> by_text;
};

namespace {

// The POSIX reading of "(.+)(<|>|==|>=|<=)(.+)": leftmost-longest, so ">=",
// "<=" and "==" are taken whole. The toolkit's engine matches leftmost-first
// (Perl rules); with the two-character operators first it splits the same way.
const char* const condition_pattern = "(.+)(>=|<=|==|<|>)(.+)";

// The frame time as the "millis" variable of every condition parser: the
// parsers bind an address, and the process-wide frame time is atomic.
double condition_millis = 0.0;

std::unique_ptr<mu::Parser> side_parser(const mu::Parser& definitions, const std::string& text) {
  auto parser = std::make_unique<mu::Parser>();
  for (const auto& variable : definitions.GetVar()) parser->DefineVar(variable.first, variable.second);
  for (const auto& constant : definitions.GetConst()) parser->DefineConst(constant.first, constant.second);
  parser->SetExpr(text);
  return parser;
}

// The split and parsers of a text, made on first use.
t_condition_sides& sides_of(zvr_widget& w, const wxString& text) {
  if (!w.condition_cache) w.condition_cache = std::make_shared<t_condition_cache>();
  auto found = w.condition_cache->by_text.find(text);
  if (found != w.condition_cache->by_text.end()) return found->second;
  t_condition_sides& sides = w.condition_cache->by_text[text];
  if (w.condition_regex && w.condition_regex->Matches(text)) {
    sides.matches = true;
    sides.left = to_bytes(w.condition_regex->GetMatch(text, 1));
    sides.op = w.condition_regex->GetMatch(text, 2);
    sides.right = to_bytes(w.condition_regex->GetMatch(text, 3));
  }
  return sides;
}

// Whether the condition holds now; raises the parser's error.
bool condition_holds(zvr_widget& w, const wxString& text) {
  t_condition_sides& sides = sides_of(w, text);
  if (!sides.matches || !w.condition_parser) return false;
  const std::size_t variables = w.condition_parser->GetVar().size();
  if (!sides.left_parser || sides.variable_count != variables) {
    sides.left_parser = side_parser(*w.condition_parser, sides.left);
    sides.right_parser = side_parser(*w.condition_parser, sides.right);
    sides.variable_count = variables;
  }
  condition_millis = frame_time.load();
  const double l = sides.left_parser->Eval();
  const double r = sides.right_parser->Eval();
  if ((sides.op == "==" || sides.op == ">=" || sides.op == "<=") && std::fabs(l - r) < DBL_EPSILON)
    return true;
  if (sides.op.Contains("<") && l < r) return true;
  if (sides.op.Contains(">") && l > r) return true;
  return false;
}

}  // namespace

void zvr_widget::compile_condition(const wxString& text, const zvr_wptr<zvr_widget>& target,
                                   int32_t index, bool once) {
  // Every time: a widget may have left the per-frame pass while it had none.
  if (g_widgetregistry) g_widgetregistry->add_to_update_set(zvr_wptr<zvr_widget>(this));
  if (!conditions) {
    condition_parser = std::make_unique<mu::Parser>();
    condition_regex = std::make_unique<wxRegEx>();
    conditions = std::make_unique<std::vector<t_condition_entry>>();
    condition_regex->Compile(condition_pattern, wxRE_EXTENDED | wxRE_ICASE);
    condition_parser->DefineVar("value", &value);
    condition_parser->DefineVar("millis", &condition_millis);
  }
  t_condition_entry entry;
  entry.child_index = index;
  entry.target = target;
  entry.text = text;
  entry.once = once;
  conditions->push_back(entry);
}

void zvr_widget::evaluate_conditional_callback() {
  // The list is read again at every step: a notified target may compile
  // more conditions on this widget or free them all.
  for (std::size_t l = 0; conditions && l < conditions->size();) {
    const t_condition_entry entry = (*conditions)[l];
    bool fired = false;
    try {
      fired = condition_holds(*this, entry.text);
    } catch (const mu::ParserError& e) {
      log_error(wxString("error in zvr_widget::evaluate_conditional_callback: ") + from_bytes(e.GetMsg()));
      ++l;
      continue;
    }
    if (fired) {
      const zvr_wptr<zvr_widget> target = entry.target;
      if (zvr_widget* t = target.get()) t->child_changed(static_cast<float>(entry.child_index), 0, 0, 0);
    }
    if (fired && entry.once) {
      // The entry itself, wherever the notification may have moved it.
      if (conditions) {
        auto same = [&entry](const t_condition_entry& e) {
          return e.child_index == entry.child_index && e.target == entry.target && e.text == entry.text &&
                 e.once == entry.once;
        };
        auto it = l < conditions->size() && same((*conditions)[l])
                      ? conditions->begin() + static_cast<std::ptrdiff_t>(l)
                      : std::find_if(conditions->begin(), conditions->end(), same);
        if (it != conditions->end()) conditions->erase(it);
        // Owners compile one-shots with ever new texts: keep only the parsers still needed.
        const auto same_text = [&entry](const t_condition_entry& e) { return e.text == entry.text; };
        const bool text_in_use = std::any_of(conditions->begin(), conditions->end(), same_text);
        if (!text_in_use && condition_cache) condition_cache->by_text.erase(entry.text);
      }
      l = 0;
    } else {
      ++l;
    }
  }
}
