#include "platform/picture/snapshot.h"

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

namespace zolt::picture {

namespace {

// libpng reports errors by longjmp: everything that could be clobbered lives
// outside this function, which modifies no local after setjmp.
bool encode(png_structp png, png_infop info, std::FILE* file, const Picture& picture) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  // Fast compression: a snapshot is written each time the picture the
  // program waits on changes.
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, GRAPHIC_WIDTH, GRAPHIC_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y)
    png_write_row(png, picture.rgb.data() + static_cast<std::size_t>(y) * GRAPHIC_WIDTH * 3);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture) {
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && encode(png, info, file, picture);
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

bool read_png(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  if (image.width != GRAPHIC_WIDTH || image.height != GRAPHIC_HEIGHT) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  const bool ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace zolt::picture
