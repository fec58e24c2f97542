// Fuzz target: the document reader of the host tool zolt. Any input is
// either refused with at least one problem or read to tables that the menu's
// load keeps as they are; a document written from those tables reads back to
// the same file bytes and is written again the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "menu/model/settings_format.h"
#include "menu/model/table_format.h"
#include "tools/zolt/zolt_document.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// A document of both files runs to some 60 KB.
extern "C" const std::size_t zolt_fuzz_max_len = 65536;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zolt;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const DocumentReading first = read_document(input);
  check(first.ok == first.problems.empty());
  for (const DocumentProblem& p : first.problems) check(!p.message.empty() && p.line >= 0 && p.column >= 0);
  check(first.problems.size() <= PROBLEMS_SHOWN);
  check(first.more_problems == 0 || first.problems.size() == PROBLEMS_SHOWN);
  if (!first.ok) return 0;

  // Each record as the menu's load would leave it.
  std::string letters(26, '0');
  for (int n = 1; n <= APP_COUNT; ++n) {
    AppRecord loaded = first.data.table[static_cast<std::size_t>(n)];
    normalise_table_record(loaded, first.data.settings.definedDevices, letters);
    check(std::memcmp(&loaded, &first.data.table[static_cast<std::size_t>(n)], sizeof loaded) == 0);
  }

  const std::string document = write_document(first.data, {"fuzz"});
  const DocumentReading second = read_document(document);
  check(second.ok);
  check(encode_settings_file(second.data.settings) == encode_settings_file(first.data.settings));
  check(encode_table_file(second.data.table) == encode_table_file(first.data.table));
  check(write_document(second.data, {"fuzz"}) == document);
  return 0;
}
