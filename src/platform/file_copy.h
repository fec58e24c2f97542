// Copying the bytes of one open file to another, as fast as the host does
// it (copy_file_range, so that the kernel moves them), or as text up to the
// end-of-file mark 1Ah, as DOS's COPY /A reads.
#pragma once

#include <cstdint>

namespace zolt {

struct CopyOutcome {
  int error = 0;              // 0, or the errno of the call that failed
  bool reading = false;       // the failure was in reading the source
  std::uint64_t bytes = 0;    // bytes written
};

// Copies from in (at its position) to out (at its position, or its end when
// it was opened to append) until the end of in, or, with text set, until
// the first 1Ah, which is not copied. size_hint: the bytes in is known to
// hold (from fstat; -1 when unknown), so that a copy that has them all ends
// without a last read that finds nothing.
CopyOutcome copy_descriptor(int in, int out, bool text, long long size_hint = -1);

}  // namespace zolt
