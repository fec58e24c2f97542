#include "platform/window/console_area.h"

#include "platform/sjis.h"

namespace zolt::window {
namespace {
constexpr std::size_t TEXT_LINES = TEXT_ROWS - 1;
}

void ConsoleArea::write(std::string_view sjis) {
  for (std::size_t i = 0; i < sjis.size();) {
    const unsigned char c = static_cast<unsigned char>(sjis[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < sjis.size() && sjis[i + 1] == '\n') ++i;
      lines_.emplace_back();
      while (lines_.size() > TEXT_LINES) lines_.pop_front();
      ++i;
      continue;
    }
    if (c == 0x08) {
      std::string& line = lines_.back();
      if (!line.empty()) {
        std::size_t last = 0;
        for (std::size_t k = 0; k < line.size(); k += sjis::char_length(line, k)) last = k;
        line.erase(last);
      }
      ++i;
      continue;
    }
    const std::size_t n = sjis::char_length(sjis, i);
    if (c >= 0x20) {
      std::string& line = lines_.back();
      // A line longer than the screen goes on on the next one.
      if (line.size() + n > static_cast<std::size_t>(TEXT_COLS)) {
        lines_.emplace_back();
        while (lines_.size() > TEXT_LINES) lines_.pop_front();
      }
      lines_.back().append(sjis.substr(i, n));
    }
    i += n;
  }
}

void ConsoleArea::draw(Screen& screen) const {
  screen.clear_text();
  for (int p = 0; p < 2; ++p) {
    screen.set_active_page(p);
    screen.clear_page();
  }
  screen.set_active_page(0);
  screen.set_shown_page(0);
  screen.reset_palette();
  screen.show_cursor(false);
  screen.set_text_colour(7);
  int row = 1;
  for (const auto& line : lines_) {
    screen.locate(row++, 1);
    screen.print(line);
  }
  if (!notice_.empty()) {
    screen.set_text_colour(6);
    screen.locate(TEXT_ROWS, 1);
    screen.print(notice_);
  }
  // The cursor after the last character, as on a console.
  screen.locate(static_cast<int>(lines_.size()), static_cast<int>(lines_.back().size()) + 1);
  screen.set_cursor_shape(14, 15);
  screen.show_cursor(notice_.empty());
}

}  // namespace zolt::window
