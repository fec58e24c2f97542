// Batch files: loading, the line loop with echo, %-expansion, GOTO, SHIFT
// and CALL nesting.
#include <fstream>
#include <iterator>

#include "platform/console_io.h"
#include "platform/interrupts.h"
#include "tools/interpreter/command_internal.h"

namespace zolt {

namespace {

// The lines of a batch file: CR LF, LF or CR end a line; the end-of-file
// mark 1Ah ends the file. False when the file holds a NUL byte before that
// mark: such a file is a program or data, not a batch file, and none of its
// "lines" is run.
bool split_batch_lines(const std::string& bytes, std::vector<std::string>& lines) {
  lines.clear();
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1a') break;
    if (c == '\0') return false;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      pending = false;
      continue;
    }
    line.push_back(c);
    pending = true;
  }
  if (pending) lines.push_back(line);
  return true;
}

}  // namespace

// A batch file is read whole when it starts (DOS reads it line by line, so a
// batch that rewrites itself behaves differently; ours runs what it was).
bool CommandInterpreter::load_batch(const std::string& host_path, const std::string& name,
                                    const std::vector<std::string>& args, BatchFrame& frame) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    say("Batch file missing - " + name);
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    say("Batch file missing - " + name);
    return false;
  }
  BatchFrame loaded;
  if (!split_batch_lines(bytes, loaded.lines)) {
    say("Not a batch file (binary data) - " + name);
    return false;
  }
  loaded.host_path = host_path;
  loaded.params.push_back(name);
  loaded.params.insert(loaded.params.end(), args.begin(), args.end());
  frame = std::move(loaded);
  return true;
}

int CommandInterpreter::run_batch(const std::string& host_path, const std::string& name,
                                  const std::vector<std::string>& args) {
  if (depth_ >= MAX_CALL_DEPTH) {
    say("CALL nesting too deep - " + name);
    return 1;
  }
  BatchFrame frame;
  if (!load_batch(host_path, name, args, frame)) return 1;
  ++depth_;
  int status = run_frames(frame);
  --depth_;
  if (depth_ == 0) cancelled_ = false;
  return status;
}

int CommandInterpreter::run_frames(BatchFrame& frame) {
  int status = 0;
  while (!exit_ && !cancelled_ && !frame.ended && frame.next < frame.lines.size()) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    if (--fuzz_lines_left_ < 0) {
      exit_ = true;
      break;
    }
#endif
    const std::string raw = frame.lines[frame.next++];
    std::size_t p = raw.find_first_not_of(" \t");
    if (p == std::string::npos) continue;
    if (raw[p] == ':') continue;   // a label
    const bool quiet = raw[p] == '@';
    Text line = expand(raw, frame);
    if (echo_on_ && !quiet) out(io_.out, prompt() + line.s + "\r\n");
    status = execute(std::move(line), &frame, false);
    if (take_interrupt() || interrupted_) ask_terminate_batch();
  }
  return status;
}

// As DOS asks it: Y (or the end of the input) ends every batch file that
// runs, N goes on; other keys are not taken.
void CommandInterpreter::ask_terminate_batch() {
  interrupted_ = false;
  if (cancelled_) return;
  console_write(console_.out, "Terminate batch job (Y/N)? ");
  for (;;) {
    const int key = console_read_key(console_.in);
    if (key < 0 || key == 'Y' || key == 'y') {
      console_write(console_.out, "Y\r\n");
      cancelled_ = true;
      break;
    }
    if (key == 'N' || key == 'n') {
      console_write(console_.out, "N\r\n");
      break;
    }
  }
  take_interrupt();
}

CommandInterpreter::Text CommandInterpreter::expand(const std::string& line,
                                                    const BatchFrame& frame) const {
  Text t;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c != '%') {
      t.push(c, true);
      ++i;
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '%') {   // %% is one %
      t.push('%', false);
      i += 2;
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
      std::size_t n = frame.shift + static_cast<std::size_t>(line[i + 1] - '0');
      if (n < frame.params.size()) t.append(frame.params[n], false);
      i += 2;
      continue;
    }
    std::size_t close = line.find('%', i + 1);
    if (close == std::string::npos) {   // a lone % is dropped
      ++i;
      continue;
    }
    std::string name = line.substr(i + 1, close - i - 1);
    auto value = dos_.get_env(upper_word(name));
    if (!value) value = dos_.get_env(name);
    if (value) t.append(*value, false);
    i = close + 1;
  }
  return t;
}

int CommandInterpreter::cmd_goto(const std::vector<std::string>& args, BatchFrame* frame) {
  if (frame == nullptr) return 0;   // GOTO at the prompt does nothing
  std::string label = args.empty() ? std::string() : args[0];
  if (!label.empty() && label[0] == ':') label.erase(0, 1);
  label = upper_word(label);
  for (std::size_t i = 0; i < frame->lines.size() && !label.empty(); ++i) {
    const std::string& l = frame->lines[i];
    std::size_t p = l.find_first_not_of(" \t");
    if (p == std::string::npos || l[p] != ':') continue;
    // ": NAME" is the label NAME: blanks after the colon are skipped.
    std::size_t start = l.find_first_not_of(" \t", p + 1);
    if (start == std::string::npos) continue;
    std::size_t end = l.find_first_of(" \t", start);
    std::string here = l.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (upper_word(here) == label) {
      frame->next = i + 1;
      return 0;
    }
  }
  say("Label not found");
  frame->ended = true;   // ends this batch file; a caller goes on
  return 1;
}

int CommandInterpreter::cmd_shift(BatchFrame* frame) {
  if (frame != nullptr && frame->shift < frame->params.size()) ++frame->shift;
  return 0;
}

}  // namespace zolt
