// Glyphs are rendered once, when first asked for, and kept.
//
// Choices made here:
// - The Shinonome faces are PCF bitmap fonts, read into memory whole (see
//   read_font_file) and opened from there: after opening, the face's
//   first charmap is selected (its codes are the font's own encoding, JIS X
//   0201 bytes and JIS X 0208 codes) and its one bitmap size.
// - The fallback is Unifont's .hex form, searched in place (the file is
//   sorted by code point), so nothing of it is read at start.
// - A fallback glyph 8 dots wide stands centred in the 16 dots of a
//   double-byte character.
// - A single byte that the half-width font lacks (80h, A0h, E0h-FFh) takes
//   the fallback's glyph of its CP932 character, if any, else stays blank.
#include "platform/picture/fonts.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sjis.h"

namespace zolt::picture {
namespace {

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

std::string first_readable(std::initializer_list<const char*> paths) {
  for (const char* p : paths)
    if (readable(p)) return p;
  return {};
}

// The first code point of UTF-8 text (0 when there is none).
std::uint32_t first_code_point(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return c;
  std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  if (s.size() < n) return 0;
  std::uint32_t cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (b(i) & 0x3F);
  return cp;
}

// A font file read whole, gzip-compressed or not (zlib reads both). The
// faces are opened from memory: FreeType reading a .pcf.gz itself inflates
// it again from its start for every glyph it looks up backwards, which made
// the first picture of a screen of kanji take tens of milliseconds.
bool read_font_file(const std::string& path, std::vector<unsigned char>& data) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return false;
  // Room for the whole font at once: a gzip file ends with its size.
  data.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  unsigned char tail[4] = {};
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= 4 && ::pread(fd, tail, 4, st.st_size - 4) == 4)
    data.reserve(std::max<std::size_t>(static_cast<std::size_t>(st.st_size),
                                       std::size_t{tail[0]} | std::size_t{tail[1]} << 8 | std::size_t{tail[2]} << 16 |
                                           std::size_t{tail[3]} << 24));
  if (fd >= 0) ::close(fd);
  unsigned char buffer[65536];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
  const bool ok = n == 0 && !data.empty();
  gzclose(file);
  return ok;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A Unifont .hex file mapped into memory: lines "XXXX:" followed by 32 hex
// digits (8 dots wide) or 64 (16 dots wide).
class HexFont {
 public:
  explicit HexFont(const std::string& path) {
    if (path.empty()) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const char*>(p);
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~HexFont() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  HexFont(const HexFont&) = delete;
  HexFont& operator=(const HexFont&) = delete;

  std::optional<Glyph> find(std::uint32_t cp) const {
    if (!data_) return std::nullopt;
    // Binary search over byte offsets; each probe moves to the next line start.
    std::size_t lo = 0, hi = size_;
    while (lo < hi) {
      const std::size_t mid = line_start(lo + (hi - lo) / 2);
      if (mid >= hi) {
        // Only lines before the probe remain: scan them.
        return scan(lo, hi, cp);
      }
      const auto code = code_at(mid);
      if (!code) return std::nullopt;
      if (*code == cp) return glyph_at(mid);
      if (*code < cp) {
        lo = next_line(mid);
      } else {
        hi = mid;
      }
    }
    return std::nullopt;
  }

 private:
  std::size_t line_start(std::size_t pos) const {
    if (pos == 0) return 0;
    while (pos < size_ && data_[pos - 1] != '\n') ++pos;
    return pos;
  }
  std::size_t next_line(std::size_t pos) const {
    while (pos < size_ && data_[pos] != '\n') ++pos;
    return pos < size_ ? pos + 1 : size_;
  }
  std::optional<std::uint32_t> code_at(std::size_t pos) const {
    std::uint32_t code = 0;
    std::size_t i = pos;
    for (; i < size_ && data_[i] != ':'; ++i) {
      const int d = hex_digit(data_[i]);
      if (d < 0 || i - pos > 6) return std::nullopt;
      code = code * 16 + static_cast<std::uint32_t>(d);
    }
    if (i == pos || i >= size_) return std::nullopt;
    return code;
  }
  std::optional<Glyph> scan(std::size_t lo, std::size_t hi, std::uint32_t cp) const {
    for (std::size_t pos = lo; pos < hi; pos = next_line(pos)) {
      const auto code = code_at(pos);
      if (code && *code == cp) return glyph_at(pos);
    }
    return std::nullopt;
  }
  std::optional<Glyph> glyph_at(std::size_t pos) const {
    std::size_t i = pos;
    while (i < size_ && data_[i] != ':') ++i;
    ++i;
    std::size_t digits = 0;
    while (i + digits < size_ && hex_digit(data_[i + digits]) >= 0) ++digits;
    if (digits != 32 && digits != 64) return std::nullopt;
    Glyph g;
    g.width = digits == 32 ? 8 : 16;
    const std::size_t per_row = digits / 16;
    for (std::size_t row = 0; row < 16; ++row) {
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < per_row; ++k) v = v * 16 + static_cast<std::uint32_t>(hex_digit(data_[i + row * per_row + k]));
      g.rows[row] = static_cast<std::uint16_t>(g.width == 8 ? v << 8 : v);
    }
    return g;
  }

  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

FontFiles find_font_files() {
  FontFiles files;
  files.half_width = first_readable({"/usr/share/fonts/X11/misc/shnm8x16r.pcf.gz", "/usr/share/fonts/X11/misc/shnm8x16r.pcf"});
  files.full_width = first_readable({"/usr/share/fonts/X11/misc/shnmk16.pcf.gz", "/usr/share/fonts/X11/misc/shnmk16.pcf"});
  files.fallback = first_readable({"/usr/share/unifont/unifont_jp.hex"});
  return files;
}

std::uint16_t jis_of_sjis(std::uint8_t lead, std::uint8_t trail) {
  int first = (lead - (lead <= 0x9F ? 0x70 : 0xB0)) << 1;
  int second;
  if (trail < 0x9F) {
    first -= 1;
    second = trail - 0x1F - (trail >= 0x80 ? 1 : 0);
  } else {
    second = trail - 0x7E;
  }
  return static_cast<std::uint16_t>((first << 8) | second);
}

struct Fonts::Impl {
  FT_Library library = nullptr;
  FT_Face half_face = nullptr, full_face = nullptr;
  std::vector<unsigned char> half_data, full_data;   // the faces' files, as FreeType reads them
  std::unique_ptr<HexFont> fallback;

  std::array<Glyph, 256> half{};
  std::array<bool, 256> half_done{};
  // Double-byte glyphs by (lead, trail): 256 x 256, made when first asked for.
  // Double-byte glyphs in blocks of one lead byte, each made when one of its
  // glyphs is first asked for (a screen uses a few leads: the glyphs of all
  // would be megabytes to clear at start).
  struct FullBlock {
    std::array<Glyph, 256> glyph{};
    std::array<Source, 256> source{};
    std::array<bool, 256> done{};
  };
  std::array<std::unique_ptr<FullBlock>, 256> full{};
  FullBlock& full_block(std::uint8_t lead) {
    std::unique_ptr<FullBlock>& b = full[lead];
    if (!b) {
      b = std::make_unique<FullBlock>();
      b->source.fill(Source::none);
    }
    return *b;
  }

  ~Impl() {
    if (half_face) FT_Done_Face(half_face);
    if (full_face) FT_Done_Face(full_face);
    if (library) FT_Done_FreeType(library);
  }

  bool open_face(const std::string& path, FT_Face& face, std::vector<unsigned char>& data, std::string& error) {
    if (path.empty() || !read_font_file(path, data) ||
        FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) != 0) {
      face = nullptr;
      error = "cannot read the font " + (path.empty() ? std::string("(Shinonome 16-dot, xfonts-shinonome)") : path);
      return false;
    }
    if (face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
    if (face->num_fixed_sizes > 0) FT_Select_Size(face, 0);
    return true;
  }

  // The glyph of code in face, placed in the 16-dot cell by the ascender.
  static std::optional<Glyph> render(FT_Face face, std::uint32_t code, int width) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return std::nullopt;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0) return std::nullopt;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph g;
    g.width = static_cast<std::uint8_t>(width);
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int top = ascender - slot->bitmap_top;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      const int row = top + static_cast<int>(y);
      if (row < 0 || row >= 16) continue;
      const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
      for (unsigned x = 0; x < bitmap.width; ++x) {
        const int col = slot->bitmap_left + static_cast<int>(x);
        if (col < 0 || col >= width) continue;
        if ((line[x / 8] >> (7 - x % 8)) & 1) g.rows[static_cast<std::size_t>(row)] |= static_cast<std::uint16_t>(0x8000 >> col);
      }
    }
    return g;
  }

  std::optional<Glyph> from_fallback(std::string_view sjis) const {
    if (!fallback) return std::nullopt;
    const std::uint32_t cp = first_code_point(sjis::to_utf8(sjis));
    if (cp == 0 || cp == 0xFFFD) return std::nullopt;
    return fallback->find(cp);
  }
};

Fonts::Fonts(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Fonts::~Fonts() = default;

std::unique_ptr<Fonts> Fonts::open(const FontFiles& files, std::string& error) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) {
    impl->library = nullptr;
    error = "FreeType cannot start";
    return nullptr;
  }
  if (!impl->open_face(files.half_width, impl->half_face, impl->half_data, error)) return nullptr;
  if (!impl->open_face(files.full_width, impl->full_face, impl->full_data, error)) return nullptr;
  impl->fallback = std::make_unique<HexFont>(files.fallback);
  return std::unique_ptr<Fonts>(new Fonts(std::move(impl)));
}

const Glyph& Fonts::half(std::uint8_t byte) {
  Impl& m = *impl_;
  if (!m.half_done[byte]) {
    m.half_done[byte] = true;
    if (auto g = Impl::render(m.half_face, byte, 8)) {
      m.half[byte] = *g;
    } else if (byte >= 0x80) {
      const std::string s(1, static_cast<char>(byte));
      if (auto f = m.from_fallback(s); f && f->width == 8) m.half[byte] = *f;
    }
  }
  return m.half[byte];
}

const Glyph& Fonts::full(std::uint8_t lead, std::uint8_t trail) {
  Impl& m = *impl_;
  Impl::FullBlock& block = m.full_block(lead);
  if (!block.done[trail]) {
    block.done[trail] = true;
    Glyph g;
    g.width = 16;
    if (auto s = Impl::render(m.full_face, jis_of_sjis(lead, trail), 16)) {
      g = *s;
      block.source[trail] = Source::shinonome;
    } else {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      if (auto f = m.from_fallback(std::string_view(pair, 2))) {
        g = *f;
        if (g.width == 8)
          for (auto& row : g.rows) row = static_cast<std::uint16_t>(row >> 4);
        g.width = 16;
        block.source[trail] = Source::fallback;
      }
    }
    block.glyph[trail] = g;
  }
  return block.glyph[trail];
}

Fonts::Source Fonts::source_of_full(std::uint8_t lead, std::uint8_t trail) {
  full(lead, trail);
  return impl_->full_block(lead).source[trail];
}

}  // namespace zolt::picture
