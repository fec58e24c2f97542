// Snapshots: the picture written as a 640 x 400 PNG.
#pragma once

#include <string>

#include "platform/picture/compose.h"

namespace zolt::picture {

// Writes the picture to path, replacing the file atomically (written beside
// it, then renamed over it). False when it could not be written.
bool write_png(const std::string& path, const Picture& picture);

// Reads a PNG of 640 x 400 dots (8-bit RGB or RGBA) back into a picture; false
// when the file is not one.
bool read_png(const std::string& path, Picture& picture);

}  // namespace zolt::picture
