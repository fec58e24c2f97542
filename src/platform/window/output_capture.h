// The console text of outside programs when the menu was started without a
// terminal: standard output and standard error of this process (which the
// programs inherit) go into a pipe while a program runs, and a thread hands
// what arrives to a sink (the window's console area).
#pragma once

#include <functional>
#include <string_view>
#include <thread>

namespace zolt::window {

class OutputCapture {
 public:
  using Sink = std::function<void(std::string_view sjis)>;
  OutputCapture() = default;
  ~OutputCapture() { stop(); }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  // Redirects file descriptors 1 and 2; false (and nothing changed) when the
  // pipe cannot be made. Text reaches the sink line by line (a long line in
  // pieces), converted from UTF-8 where it is UTF-8, else taken as Shift-JIS.
  bool start(Sink sink);
  // Puts 1 and 2 back; what the programs wrote until then still reaches the
  // sink before this returns (also when a program left running holds the
  // pipe open).
  void stop();
  bool active() const { return reader_.joinable(); }

 private:
  void run(int from, int stop_fd, Sink sink);

  std::thread reader_;
  int saved_out_ = -1, saved_err_ = -1;
  int stop_write_ = -1;
};

}  // namespace zolt::window
