#include "shell/start_checks/store_check.h"

#include <array>

namespace shell {
namespace {

constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};
constexpr std::size_t kHeaderSize = 100;

std::uint32_t big_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// A power of two from 512 to 65536; 65536 is written as 1.
std::optional<std::uint32_t> page_size(std::string_view header) {
  const std::uint32_t written = big_endian(header, 16, 2);
  const std::uint32_t size = written == 1 ? 65536 : written;
  if (size < 512 || size > 65536 || (size & (size - 1)) != 0) return std::nullopt;
  return size;
}

// The database's size in pages, where the header's count is kept up to date:
// writers since 2010 do so, and say so by the change counter that matches.
std::optional<std::uint32_t> page_count(std::string_view header) {
  const std::uint32_t count = big_endian(header, 28, 4);
  if (count == 0 || big_endian(header, 24, 4) != big_endian(header, 92, 4)) return std::nullopt;
  return count;
}

std::optional<std::string> database_damage(const StoreFacts& facts) {
  // SQLite takes an empty file for a new database: the engine fills it.
  if (facts.size == 0) return std::nullopt;
  if (facts.size < kHeaderSize || facts.head.size() < kHeaderSize) {
    return "too short for a database (" + std::to_string(facts.size) + " bytes)";
  }
  const std::string_view header(facts.head);
  if (header.substr(0, kSqliteMagic.size()) != kSqliteMagic) return "not an SQLite database";
  const auto size = page_size(header);
  if (!size) return "an SQLite header with no valid page size";
  const auto count = page_count(header);
  if (count && !facts.write_ahead_log && facts.size < static_cast<std::uint64_t>(*count) * *size) {
    return "cut short: " + std::to_string(facts.size) + " of its " +
           std::to_string(static_cast<std::uint64_t>(*count) * *size) + " bytes";
  }
  if (facts.damage_found_by_reader) return "SQLite: " + *facts.damage_found_by_reader;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> store_damage(StoreShape shape, const StoreFacts& facts) {
  using Entry = StoreFacts::Entry;
  if (facts.entry == Entry::Missing) return std::nullopt;  // the engine makes a new one
  if (shape == StoreShape::Folder) {
    if (facts.entry == Entry::Folder) return std::nullopt;
    return "not a folder";
  }
  if (facts.entry == Entry::Folder) return "a folder where a database should be";
  if (facts.entry == Entry::Other) return "not a regular file";
  return database_damage(facts);
}

std::string set_aside_name(std::string_view name, const std::tm& when, int attempt) {
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &when);
  std::string aside = std::string(name) + ".damaged-" + stamp.data();
  if (attempt > 1) aside += "-" + std::to_string(attempt);
  return aside;
}

}  // namespace shell
