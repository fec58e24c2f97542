// The picture the terminal gets where it shows images, decoded by decoders
// that are not ours (libsixel's sixel2png; the kitty payload through zlib
// and libpng's reading of the snapshot), against the snapshot the window
// writes for ZOLT_SNAPSHOT: the main screen, a dialog and a saver frame.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <png.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "menu/program/main_screen.h"
#include "menu/screens/info/screen_saver.h"
#include "menu/ui/window.h"
#include "platform/picture/compose.h"
#include "platform/picture/fonts.h"
#include "platform/picture/snapshot.h"
#include "platform/terminal_image/terminal_picture.h"

namespace zolt {
namespace {

using picture::Picture;

picture::Fonts& fonts() {
  static std::unique_ptr<picture::Fonts> f = [] {
    std::string error;
    auto opened = picture::Fonts::open(picture::find_font_files(), error);
    if (!opened) ADD_FAILURE() << error;
    return opened;
  }();
  return *f;
}

// The snapshot as ZOLT_SNAPSHOT writes it, read back.
Picture snapshot_of(const Screen& screen, const std::string& folder) {
  const std::string path = folder + "/snapshot.png";
  EXPECT_TRUE(picture::write_png(path, picture::compose_picture(screen, fonts(), true)));
  Picture p;
  EXPECT_TRUE(picture::read_png(path, p));
  return p;
}

// The three screens: the main screen, a dialog over it, a saver frame.
struct Screens {
  test::MenuWorld world;
  Screen& screen() { return world.host->screen; }
  void main_screen() {
    setup_screen(*world.state);
    draw_menu_first(*world.state);
  }
  void dialog() {
    main_screen();
    draw_window(*world.state, 20, 8, 60, 15, 8);
    screen().locate(10, 24);
    screen().set_text_colour(7);
    screen().print("ＺＯＬＴを終了してもいいですか？");
  }
  void saver_frame() {
    screen().clear_text();
    screen().clear_page();
    int n = 0;
    const saver::Random rnd = [&n] { return (n++ % 97) / 97.0; };
    saver::LinePattern lines;
    lines.set_up(rnd);
    for (int i = 0; i < 40; ++i) lines.frame(screen(), rnd);
  }
};

// Runs sixel2png on one sixel, reads the PNG it wrote.
bool decode_sixel(const std::string& sixel, const std::string& folder, std::vector<std::uint8_t>& rgb, int& w, int& h) {
  const std::string in = folder + "/picture.six", out = folder + "/decoded.png";
  std::ofstream(in, std::ios::binary) << sixel;
  const std::string command = "sixel2png -i '" + in + "' -o '" + out + "' 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, out.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Sixel keeps colours as percentages: each component within 1.5 levels of
// 255 / 100 of the original.
bool near(std::uint8_t a, std::uint8_t b) { return std::abs(int(a) - int(b)) <= 2; }

::testing::AssertionResult same_picture(const Picture& expected, const std::vector<std::uint8_t>& rgb, int w, int x0,
                                        int y0, int scale, bool exact) {
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y) {
    for (int x = 0; x < GRAPHIC_WIDTH; ++x) {
      const auto e = expected.at(x, y);
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) {
          const std::size_t i = (static_cast<std::size_t>(y0 + y * scale + dy) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(x0 + x * scale + dx)) * 3;
          for (int k = 0; k < 3; ++k) {
            const bool ok = exact ? rgb[i + k] == e[k] : near(rgb[i + k], e[k]);
            if (!ok)
              return ::testing::AssertionFailure() << "dot (" << x << ", " << y << "): " << int(rgb[i]) << ","
                                                   << int(rgb[i + 1]) << "," << int(rgb[i + 2]) << " instead of "
                                                   << int(e[0]) << "," << int(e[1]) << "," << int(e[2]);
          }
        }
    }
  }
  return ::testing::AssertionSuccess();
}

// The sixel images of an update placed on a canvas of the terminal's
// pixels, each decoded by sixel2png: at the cursor's cell (CSI row;col H)
// or, in display mode (CSI ? 80 h), from the terminal's corner. The pixels
// an image leaves as they are stay: in the copy decoded every sixel row is
// first filled in register 0 (never the picture's), a colour of no PC-98
// palette, over which the image's own sixels are drawn.
bool place_sixel(const std::string& bytes, int cell_w, int cell_h, std::vector<std::uint8_t>& canvas, int canvas_w,
                 const std::string& folder) {
  int row = 1, col = 1;
  bool corner = false;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes.compare(i, 6, "\x1b[?80h") == 0 || bytes.compare(i, 6, "\x1b[?80l") == 0) {
      corner = bytes[i + 5] == 'h';
      i += 6;
      continue;
    }
    if (bytes.compare(i, 2, "\x1b[") == 0) {   // the cursor placed
      const std::size_t end = bytes.find('H', i);
      if (end == std::string::npos || std::sscanf(bytes.substr(i + 2, end - i - 2).c_str(), "%d;%d", &row, &col) != 2)
        return false;
      i = end + 1;
      continue;
    }
    if (bytes.compare(i, 2, "\x1bP") != 0) return false;
    const std::size_t end = bytes.find("\x1b\\", i);
    std::string image = bytes.substr(i, end + 2 - i);
    i = end + 2;
    const std::size_t q = image.find('q');
    int raster_w = 0, raster_h = 0;
    if (q == std::string::npos || std::sscanf(image.c_str() + q + 1, "\"1;1;%d;%d", &raster_w, &raster_h) != 2)
      return false;
    const std::size_t data = image.find_first_not_of("\"0123456789;", q + 1);
    // Each sixel row (its leading skipped ones among them) filled first, and
    // the colour under way selected again after it.
    const std::string fill = "#0!" + std::to_string(raster_w) + "~$";
    std::string filled = "#0;2;50;1;99" + fill, colour;
    for (std::size_t k = data; k < image.size() - 2; ++k) {
      filled += image[k];
      if (image[k] == '#') {
        std::size_t j = k + 1;
        while (j < image.size() && std::isdigit(static_cast<unsigned char>(image[j]))) ++j;
        if (image[j] != ';') colour = image.substr(k, j - k);
      }
      if (image[k] == '-') filled += fill + colour;
    }
    image = image.substr(0, data) + filled + "\x1b\\";
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    if (!decode_sixel(image, folder, rgb, w, h)) return false;
    const int x0 = corner ? 0 : (col - 1) * cell_w, y0 = corner ? 0 : (row - 1) * cell_h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* c = rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                               static_cast<std::size_t>(x)) * 3;
        if (near(c[0], 128) && near(c[1], 3) && near(c[2], 252)) continue;   // left as it was
        std::copy_n(c, 3, canvas.begin() + static_cast<std::ptrdiff_t>(((y0 + y) * canvas_w + x0 + x) * 3));
      }
  }
  return true;
}

// The kitty images of an update placed on a canvas of the terminal's
// pixels: each image's control data, its base64 payload inflated by zlib.
bool place_kitty(const std::string& bytes, int cell_w, int cell_h, std::vector<std::uint8_t>& canvas, int canvas_w) {
  static const std::string ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  int row = 1, col = 1;
  std::map<std::string, int> keys;
  std::string payload;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes.compare(i, 2, "\x1b[") == 0) {   // the cursor placed: CSI row;col H
      const std::size_t end = bytes.find('H', i);
      std::sscanf(bytes.substr(i + 2, end - i - 2).c_str(), "%d;%d", &row, &col);
      i = end + 1;
      continue;
    }
    if (bytes.compare(i, 3, "\x1b_G") != 0) return false;
    const std::size_t end = bytes.find("\x1b\\", i);
    const std::string body = bytes.substr(i + 3, end - i - 3);
    i = end + 2;
    const std::size_t semi = body.find(';');
    const std::string control = body.substr(0, semi);
    if (control.find("a=d") != std::string::npos) continue;   // a deletion
    for (std::size_t k = 0; k < control.size();) {
      std::size_t comma = control.find(',', k);
      if (comma == std::string::npos) comma = control.size();
      const std::string kv = control.substr(k, comma - k);
      const std::size_t eq = kv.find('=');
      if (kv.substr(0, eq) != "a" && kv.substr(0, eq) != "f" && kv.substr(0, eq) != "o")
        keys[kv.substr(0, eq)] = std::stoi(kv.substr(eq + 1));
      k = comma + 1;
    }
    payload += body.substr(semi + 1);
    if (keys["m"] == 1) continue;
    // The whole image is in: base64, then zlib.
    std::vector<unsigned char> packed;
    unsigned v = 0;
    int bits = 0;
    for (char c : payload) {
      if (c == '=') break;
      v = v << 6 | static_cast<unsigned>(ALPHABET.find(c));
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        packed.push_back(static_cast<unsigned char>(v >> bits));
      }
    }
    const int w = keys["s"], h = keys["v"];
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    uLongf size = static_cast<uLongf>(rgb.size());
    if (uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) return false;
    const int x0 = (col - 1) * cell_w + keys["X"], y0 = (row - 1) * cell_h + keys["Y"];
    for (int y = 0; y < h; ++y)
      std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(y * w * 3), w * 3,
                  canvas.begin() + static_cast<std::ptrdiff_t>(((y0 + y) * canvas_w + x0) * 3));
    payload.clear();
    keys.clear();
  }
  return true;
}

class TerminalPictureTest : public ::testing::TestWithParam<const char*> {
 protected:
  void draw(Screens& s) {
    const std::string which = GetParam();
    if (which == "main screen") s.main_screen();
    if (which == "dialog") s.dialog();
    if (which == "saver frame") s.saver_frame();
  }
};

TEST_P(TerminalPictureTest, SixelDecodesToTheSnapshot) {
  if (std::system("command -v sixel2png >/dev/null") != 0) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  Screens s;
  draw(s);
  const Picture expected = snapshot_of(s.screen(), s.world.temp.path());
  // Scale 1 at the terminal's corner, and scale 2 placed off it (the screen
  // centred in a larger terminal).
  for (const auto& [scale, x, y] : {std::tuple{1, 0, 0}, std::tuple{2, 13, 18}}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    terminal::ImageGeometry g;
    g.kind = terminal::Graphics::sixel;
    g.scale = scale;
    g.x = x;
    g.y = y;
    auto image = terminal::make_terminal_picture(g);
    ASSERT_TRUE(image);
    const std::string sixel = image->update(s.screen(), true, true);
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(decode_sixel(sixel, s.world.temp.path(), rgb, w, h));
    EXPECT_EQ(w, x + GRAPHIC_WIDTH * scale);
    EXPECT_EQ(h, y + GRAPHIC_HEIGHT * scale);
    EXPECT_TRUE(same_picture(expected, rgb, w, x, y, scale, false));
    EXPECT_EQ(image->update(s.screen(), true, false), "");   // nothing changed: nothing sent
  }
}

TEST_P(TerminalPictureTest, KittyGraphicsDecodesToTheSnapshot) {
  Screens s;
  draw(s);
  const Picture expected = snapshot_of(s.screen(), s.world.temp.path());
  terminal::ImageGeometry g;
  g.kind = terminal::Graphics::kitty;
  g.scale = 2;
  g.cell_w = 17;
  g.cell_h = 35;
  g.x = 40;   // within a cell: placed with a pixel offset
  g.y = 23;
  auto image = terminal::make_terminal_picture(g);
  ASSERT_TRUE(image);
  const int w = g.x + GRAPHIC_WIDTH * 2 + 50, h = g.y + GRAPHIC_HEIGHT * 2 + 50;
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
  ASSERT_TRUE(place_kitty(image->update(s.screen(), true, true), g.cell_w, g.cell_h, canvas, w));
  EXPECT_TRUE(same_picture(expected, canvas, w, g.x, g.y, 2, true));
}

INSTANTIATE_TEST_SUITE_P(Screens, TerminalPictureTest, ::testing::Values("main screen", "dialog", "saver frame"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// Sixel the same way, with a decoder not ours: the changed rows drawn at the
// cursor, the last text row's from the terminal's corner; at scale 1 in
// cells of 8 x 16, and at scale 2 off the cells' corners (each image starts
// at the corner of the cell that holds its band's, the pixels between left
// as they are).
TEST(TerminalPicture, SixelChangesAtTheCursorMakeTheNewPicture) {
  if (std::system("command -v sixel2png >/dev/null") != 0) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  struct Place {
    int scale, cell_w, cell_h, x, y, rows;
    bool last_row_at_the_corner;
  };
  for (const Place& place : {Place{1, 8, 16, 0, 0, 25, true}, Place{2, 17, 35, 40, 29, 25, false}}) {
    SCOPED_TRACE("scale " + std::to_string(place.scale));
    Screens s;
    s.main_screen();
    terminal::ImageGeometry g;
    g.kind = terminal::Graphics::sixel;
    g.scale = place.scale;
    g.cell_w = place.cell_w;
    g.cell_h = place.cell_h;
    g.x = place.x;
    g.y = place.y;
    g.rows = place.rows;
    g.colour_registers = 256;
    auto image = terminal::make_terminal_picture(g);
    ASSERT_TRUE(image);
    const int w = 80 * place.cell_w, h = place.rows * place.cell_h;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
    const std::string first = image->update(s.screen(), true, true);
    ASSERT_TRUE(place_sixel(first, g.cell_w, g.cell_h, canvas, w, s.world.temp.path()));
    // A clock tick, a cursor step's two rows, and a line in the last row.
    s.screen().locate(4, 70);
    s.screen().print("12:34:57");
    move_cursor_bar(*s.world.state, 2, 1);
    s.screen().line(100, 390, 300, 397, 2);
    const std::string change = image->update(s.screen(), true, false);
    EXPECT_LT(change.size() * 4, first.size());
    EXPECT_EQ(change.find("\x1b[?80h") != std::string::npos, place.last_row_at_the_corner);
    ASSERT_TRUE(place_sixel(change, g.cell_w, g.cell_h, canvas, w, s.world.temp.path()));
    EXPECT_TRUE(same_picture(picture::compose_picture(s.screen(), fonts(), true), canvas, w, g.x, g.y, g.scale, false));
  }
}

// A change sends only the bands that changed; laid over the picture before,
// the terminal shows the new one (kitty: exactly).
TEST(TerminalPicture, AChangeSendsOnlyItsBandsAndTheyMakeTheNewPicture) {
  Screens s;
  s.main_screen();
  terminal::ImageGeometry g;
  g.kind = terminal::Graphics::kitty;
  g.cell_w = 8;
  g.cell_h = 16;
  auto image = terminal::make_terminal_picture(g);
  ASSERT_TRUE(image);
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(GRAPHIC_WIDTH) * GRAPHIC_HEIGHT * 3, 0);
  const std::string first = image->update(s.screen(), true, true);
  ASSERT_TRUE(place_kitty(first, 8, 16, canvas, GRAPHIC_WIDTH));
  s.screen().locate(2, 60);
  s.screen().print("12:34:57");
  const std::string tick = image->update(s.screen(), true, false);
  EXPECT_LT(tick.size() * 10, first.size());
  ASSERT_TRUE(place_kitty(tick, 8, 16, canvas, GRAPHIC_WIDTH));
  EXPECT_TRUE(same_picture(picture::compose_picture(s.screen(), fonts(), true), canvas, GRAPHIC_WIDTH, 0, 0, 1, true));
  // The row's earlier image goes once the new one covers it.
  EXPECT_NE(tick.find("a=d,d=I"), std::string::npos);
}

}  // namespace
}  // namespace zolt
