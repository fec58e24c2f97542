#include "platform/window/snapshot.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>

namespace zolt::window {

bool write_png(const std::string& path, const Picture& picture) {
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = GRAPHIC_WIDTH;
  image.height = GRAPHIC_HEIGHT;
  image.format = PNG_FORMAT_RGB;
  bool ok = png_image_write_to_file(&image, temporary.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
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

}  // namespace zolt::window
