// ZOLT_APL.CFG as bytes: records 1 to 100 of 96 bytes each at offset
// 96 x (n - 1), no header. Functions over bytes, no host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "menu/model/app_data.h"

namespace zolt {

inline constexpr std::size_t RECORD_SIZE = sizeof(AppRecord);
inline constexpr std::size_t TABLE_FILE_SIZE = RECORD_SIZE * APP_COUNT;

// One record as it stands in the file (96 bytes), not yet normalised.
AppRecord decode_table_record(std::string_view bytes);
// One record as the menu takes it in (upper case, by launch class, its
// shortcut letter checked against shortcut_map: 26 "0"/"1", the letters of
// lower entries, which it updates).
void normalise_table_record(AppRecord& record, int definedDevices, std::string& shortcut_map);

// The records of a file, decoded and normalised; record 0 is the blank
// record, and a record not wholly in the file is an empty entry. The bits of
// shortcut_map that the records take are set (it is not cleared first).
AppTable decode_table_file(std::string_view bytes, int definedDevices, std::string& shortcut_map);
// Whether the file has exactly its 100 records (else it is kept as damaged).
bool is_whole_table_file(std::string_view bytes);
// The bytes save_tables writes: records 1 to 100.
std::string encode_table_file(const AppTable& table);

}  // namespace zolt
