// numbered_table.h: what the numbers of a profile stand for, for
// call-graph's readers: gprof's indices, and the ids by which callgrind
// names its objects, files and functions after their first mention.
#ifndef NUMBERED_TABLE_H
#define NUMBERED_TABLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The position of an entry of a NumberedTable that stands for nothing yet,
// which an Entry's position is by default.
constexpr std::size_t noPosition = static_cast<std::size_t>(-1);

// What a profile's numbers stand for, each an Entry with a `position`.
// Profilers number their entries from 0 or 1, so that the first 2^20 have
// their places in a vector by number (a map alone took gprof's reader a
// tenth longer); those beyond, a damaged file's, are kept in a map, so that
// no number makes a reader hold more than it names.
template <typename Entry>
class NumberedTable {
 public:
  // What a number stands for, and whether it was new.
  struct Lookup {
    Entry entry;
    bool added;
  };

  // What `number` stands for, and whether it was new: then it stands for
  // `fresh`.
  Lookup entryOf(std::uint64_t number, Entry fresh) {
    if (number >= nearNumbers) {
      const auto [found, added] = far_.try_emplace(number, fresh);
      return {found->second, added};
    }
    // Under 2^20, the number fits a size_t of 32 bits too.
    const auto near = static_cast<std::size_t>(number);
    if (near >= near_.size()) {
      near_.resize(std::min(std::max(2 * near_.size(), near + 1), nearNumbers), Entry{});
    }
    Entry &entry = near_[near];
    const bool added = entry.position == noPosition;
    entry = added ? fresh : entry;
    return {entry, added};
  }

  // What `number` stands for, or nothing where it stands for nothing yet.
  [[nodiscard]] const Entry *find(std::uint64_t number) const {
    if (number >= nearNumbers) {
      const auto found = far_.find(number);
      return found != far_.end() ? &found->second : nullptr;
    }
    const auto near = static_cast<std::size_t>(number);
    return near < near_.size() && near_[near].position != noPosition ? &near_[near] : nullptr;
  }

 private:
  static constexpr std::size_t nearNumbers = std::size_t{1} << 20;
  std::vector<Entry> near_;
  std::unordered_map<std::uint64_t, Entry> far_;
};

#endif
