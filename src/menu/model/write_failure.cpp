#include "menu/model/write_failure.h"

#include <cstdint>

#include "platform/dos.h"

namespace zolt {

WriteFailure classify_write_failure(const Dos& dos, const std::string& path, int error) {
  std::uint8_t attributes = 0;
  const bool there = dos.get_attributes(path, attributes) == dos_error::none;
  if (error == dos_error::write_fault) return WriteFailure::no_space;
  if (error == dos_error::write_protected) return WriteFailure::write_protected;
  if (there && (attributes & dos_attr::directory) != 0) return WriteFailure::folder_in_the_way;
  if (there && (attributes & dos_attr::read_only) != 0) return WriteFailure::read_only;
  if (error == dos_error::path_not_found || error == dos_error::file_not_found) return WriteFailure::folder_missing;
  if (error == dos_error::not_ready || error == dos_error::invalid_drive) return WriteFailure::drive_unusable;
  return WriteFailure::other;
}

std::string write_failure_words(WriteFailure failure) {
  switch (failure) {
    case WriteFailure::no_space: return "ディスクの空き不足";
    case WriteFailure::write_protected: return "書き込み禁止";
    case WriteFailure::folder_in_the_way: return "同名のディレクトリ";
    case WriteFailure::read_only: return "読み出し専用";
    case WriteFailure::folder_missing: return "ディレクトリなし";
    case WriteFailure::drive_unusable: return "ドライブが使えない";
    case WriteFailure::other: break;
  }
  return "書き込めない";
}

std::string write_failure_sentence(WriteFailure failure) {
  switch (failure) {
    case WriteFailure::no_space: return "ディスクの空きが足りません。";
    case WriteFailure::write_protected: return "ディスクが書き込み禁止になっています。";
    case WriteFailure::folder_in_the_way: return "同じ名前のディレクトリがあります。";
    case WriteFailure::read_only: return "ファイルが読み出し専用になっています。";
    case WriteFailure::folder_missing: return "ディレクトリが見つかりません。";
    case WriteFailure::drive_unusable: return "ドライブが使えません。";
    case WriteFailure::other: break;
  }
  return "ファイルの読み書きが拒否されました。";
}

}  // namespace zolt
