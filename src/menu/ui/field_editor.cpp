// The one-line field editor.
#include "menu/ui/field_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "menu/model/menu_state.h"
#include "menu/ui/keys.h"
#include "menu/ui/width_conversion.h"
#include "platform/input_method.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr int EDIT_COLOUR = 3;
constexpr int PLAIN_COLOUR = 7;
constexpr int INSERT_FIRST_LINE = 13;
constexpr int OVERWRITE_FIRST_LINE = 0;
constexpr int LAST_LINE = 15;
constexpr int ILLEGAL_FUNCTION_CALL = 5;

// One character: a single byte that is not a lead byte, or a lead byte and
// its second byte.
bool well_formed(std::string_view k) {
  if (k.size() == 1) return !sjis::is_lead(static_cast<unsigned char>(k[0]));
  return k.size() == 2 && sjis::is_lead(static_cast<unsigned char>(k[0]));
}

bool is_double_byte_key(std::string_view k) {
  return k.size() == 2 && sjis::is_lead(static_cast<unsigned char>(k[0]));
}

// The lead bytes that the fit step keeps away from the last column: every
// byte that can start a double-byte character on the PC-98 (80h-9Fh,
// E0h-FFh).
bool wide_lead(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

[[noreturn]] void stop_on_bad_field(MenuState& state, int row, int col, int width) {
  state.host.front.leave_full_screen();
  std::fprintf(stderr,
               "ZOLT_EXE: programming error (illegal function call): a field of width %d at row %d, "
               "column %d does not fit in the row\n",
               width, row, col);
  std::exit(ILLEGAL_FUNCTION_CALL);
}

class FieldEditor {
 public:
  FieldEditor(MenuState& state, const std::string& text, int width, int mode)
      : state_(state), screen_(state.host.screen), width_(static_cast<std::size_t>(width)), mode_(mode) {
    row_ = screen_.cursor_row();
    col_ = screen_.cursor_col();
    screen_.set_text_colour(EDIT_COLOUR);
    content_ = (text + std::string(width_, ' ')).substr(0, width_);
    if (mode == 1 || mode <= -2) set_input_method(state.host.dos, "OFF");
    if (mode == -1 || mode >= 2) set_input_method(state.host.dos, "ON");
  }

  std::string run(std::string& key);

 private:
  // Byte offsets at which the characters of the content start.
  std::vector<std::size_t> starts() const {
    std::vector<std::size_t> out;
    for (std::size_t pos = 0; pos < content_.size(); pos += sjis::char_length(content_, pos)) out.push_back(pos);
    return out;
  }
  // Character i (1-based) of the content.
  std::string char_at(const std::vector<std::size_t>& s, std::size_t i) const {
    const std::size_t begin = s[i - 1];
    const std::size_t end = i < s.size() ? s[i] : content_.size();
    return content_.substr(begin, end - begin);
  }
  // Replaces character i (1-based) by with (nothing removes it).
  void replace_char(std::size_t i, const std::string& with) {
    const std::vector<std::size_t> s = starts();
    if (i < 1 || i > s.size()) return;
    const std::size_t begin = s[i - 1];
    const std::size_t end = i < s.size() ? s[i] : content_.size();
    content_.replace(begin, end - begin, with);
  }
  void remove_char(std::size_t i) {
    replace_char(i, "");
    content_ += "  ";
  }
  void fit();
  void show();
  void move_left();
  void enter(const std::string& k);
  bool under_cursor_is_lead() const {
    return offset_ < content_.size() && sjis::char_length(content_, offset_) == 2;
  }

  MenuState& state_;
  Screen& screen_;
  const std::size_t width_;
  const int mode_;
  int row_ = 1, col_ = 1;
  std::string content_;
  std::size_t offset_ = 0;
  std::size_t previous_offset_ = 0;
  std::size_t index_ = 1;          // I: the character at the cursor, 1-based
  bool redraw_ = true;
  bool insert_ = true;
};

// Steps 1-4 of each round: the cursor onto the last character, a double-byte
// character that would reach past the last column replaced by a blank, the
// character index, and the content made exactly width bytes again.
void FieldEditor::fit() {
  std::vector<std::size_t> s = starts();
  std::size_t last = 0;   // L - 1: the last character starting within the field
  for (std::size_t start : s) {
    if (start < width_) last = start;
  }
  if (offset_ + 1 >= width_) offset_ = last;
  if (last + 1 == width_ && wide_lead(static_cast<unsigned char>(content_[last]))) {
    content_ = content_.substr(0, last) + " ";
    s = starts();
  }
  index_ = s.size();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == offset_) {
      index_ = i + 1;
      break;
    }
  }
  content_ = (content_ + std::string(width_, ' ')).substr(0, width_);
}

// Steps 5 and 6: the changed part of the field and the cursor.
void FieldEditor::show() {
  if (redraw_) {
    const std::size_t m = std::min(previous_offset_, offset_);
    screen_.set_text_colour(EDIT_COLOUR);
    screen_.locate(row_, col_ + static_cast<int>(m));
    screen_.print(std::string_view(content_).substr(m));
    redraw_ = false;
  }
  previous_offset_ = offset_;
  screen_.locate(row_, col_ + static_cast<int>(offset_));
  screen_.set_cursor_shape(insert_ ? INSERT_FIRST_LINE : OVERWRITE_FIRST_LINE, LAST_LINE);
  screen_.show_cursor(true);
}

void FieldEditor::move_left() {
  if (offset_ == 0) return;
  offset_ -= 1;
  if (offset_ > 0 && sjis::is_trail_at(content_, offset_)) offset_ -= 1;
}

void FieldEditor::enter(const std::string& typed) {
  redraw_ = true;
  std::string k = typed;
  if (mode_ < 0) k = to_half_width(k);
  if (mode_ > 0) k = to_full_width(k);
  // A voiced katakana made half width is two characters, entered one after
  // the other; every one of them must be of the mode's kind.
  std::vector<std::string> chars;
  for (std::size_t pos = 0; pos < k.size();) {
    const std::size_t length = sjis::char_length(k, pos);
    chars.push_back(k.substr(pos, length));
    pos += length;
  }
  for (const std::string& c : chars) {
    if (mode_ > 0 && !is_double_byte_key(c)) return;
    if (mode_ < 0 && c.size() != 1) return;
  }
  for (const std::string& c : chars) {
    if (insert_) {
      const std::vector<std::size_t> s = starts();
      const std::size_t at = index_ <= s.size() ? s[index_ - 1] : content_.size();
      content_.insert(at, c);
    } else {
      content_ += " ";
      replace_char(index_, c);
    }
    offset_ += c.size();
    index_ += 1;
  }
}

std::string FieldEditor::run(std::string& key) {
  // Pasted text is typed into the field (and only here): its characters go
  // in as if typed, and nothing in it ends editing or moves the cursor.
  const bool accepted_before = state_.host.accept_pasted_text(true);
  for (;;) {
    fit();
    show();
    key = wait_key(state_);
    const std::string& k = key;
    if (state_.host.key_was_pasted()) {
      if (k >= " " && well_formed(k)) enter(k);
      continue;
    }
    if (k == KEY_ROLL_UP || k == KEY_ROLL_DOWN || k == KEY_UP || k == KEY_DOWN || k == KEY_RETURN || k == KEY_ESC) {
      break;
    }
    if (k == KEY_LEFT) {
      move_left();
    } else if (k == KEY_RIGHT) {
      offset_ += under_cursor_is_lead() ? 2 : 1;
    } else if (k == KEY_INS) {
      insert_ = !insert_;
    } else if (k == KEY_DEL) {
      redraw_ = true;
      remove_char(index_);
    } else if (k == KEY_BS) {
      redraw_ = true;
      move_left();
      remove_char(index_ >= 2 ? index_ - 1 : index_);
    } else if (k == KEY_HOME_CLR) {
      offset_ = 0;
    } else if (k == KEY_HELP) {
      offset_ = sjis::trim_end(content_).size();
    } else if (k >= " " && well_formed(k)) {
      enter(k);
    }
    // Control codes, TAB, function keys and the other special keys are
    // ignored, and so is a code that is not one whole character (a lone
    // lead byte, two bytes without one): it could only join the next
    // character into something never typed.
  }
  state_.host.accept_pasted_text(accepted_before);
  screen_.set_text_colour(PLAIN_COLOUR);
  screen_.show_cursor(false);
  screen_.locate(row_, col_);
  screen_.print(content_);
  return sjis::trim_end(content_);
}

}  // namespace

std::string edit_field(MenuState& state, const std::string& text, int width, std::string& key, int mode) {
  const int row = state.host.screen.cursor_row();
  const int col = state.host.screen.cursor_col();
  if (width < 1 || col + width > 80) stop_on_bad_field(state, row, col, width);
  FieldEditor editor(state, text, width, mode);
  return editor.run(key);
}

}  // namespace zolt
