#include <cstring>
#include <vector>

#include "check.h"
#include "chemistry.h"
#include "index/format.h"

namespace check {

namespace {

struct Index {
  const uint8_t* bytes = nullptr;
  std::size_t record_size = 0;
  const uint8_t* Node(int32_t n) const { return bytes + std::size_t(n) * record_size; }
  int32_t Field(int32_t n, int offset) const { return idx::GetLong(Node(n) + offset); }
};

}  // namespace

void MapIndexFile(const Checker& c, std::string_view name, IndexFile& f) {
  f.found = dbtools::FindAnyCase(c.dir, name);
  if (!f.found.empty()) dbtools::MapFile(c.dir + "/" + f.found, f.bytes, f.error);
}

void CheckIndexFile(Checker& c, const DataFile& data, const IndexFile& index_file) {
  if (index_file.found.empty()) return;  // built by the program at its next start
  const std::string shown = Shown(c, index_file.found);
  if (!index_file.error.empty()) {
    Report(c, shown, 0, "cannot read the file: " + index_file.error);
    return;
  }
  const dbtools::MappedFile& file = index_file.bytes;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data);
  if (file.size < idx::kHeaderSize) {
    Report(c, shown, 0, "the file is too short for an index header");
    return;
  }
  if (bytes[0] != (idx::kIndexSignature & 0xFF) || bytes[1] != (idx::kIndexSignature >> 8)) {
    Report(c, shown, 0, "not an index file of VORELIS (wrong signature)");
    return;
  }
  const int key_length = bytes[idx::kHeaderKeyLength];
  if (key_length != dbtools::kCasWidth) {
    Report(c, shown, 0,
           "the key length is " + std::to_string(key_length) + ", expected " +
               std::to_string(dbtools::kCasWidth));
    return;
  }
  if (!data.usable) return;  // the data file's problems are listed already
  const int32_t count = idx::GetLong(bytes + idx::kHeaderCount);
  const uint32_t records = data.header.records;
  if (count < 0 || static_cast<uint32_t>(count) != records) {
    Report(c, shown, 0,
           "the index covers " + std::to_string(count) + " records, " + data.shown + " holds " +
               std::to_string(records));
    return;
  }
  const int32_t nodes = count == 0 ? 1 : count;
  Index index{bytes, static_cast<std::size_t>(idx::kNodeFieldsSize + key_length)};
  if (file.size != (std::size_t(nodes) + 1) * index.record_size) {
    Report(c, shown, 0,
           "the file is " + std::to_string(file.size) + " bytes long, expected " +
               std::to_string((std::size_t(nodes) + 1) * index.record_size));
    return;
  }

  // Each node on its own: its number, key length, record and key.
  std::vector<int32_t> node_of_record(std::size_t(records) + 1, 0);
  bool links_sound = true;
  for (int32_t n = 1; n <= nodes; ++n) {
    const uint8_t* node = index.Node(n);
    if (index.Field(n, idx::kNodeNumber) != n)
      Report(c, shown, n,
             "the node holds the number " + std::to_string(index.Field(n, idx::kNodeNumber)));
    if (node[idx::kNodeKeyLength] != key_length)
      Report(c, shown, n, "the key length is " + std::to_string(node[idx::kNodeKeyLength]));
    for (int offset : {idx::kNodeLeft, idx::kNodeRight, idx::kNodeParent}) {
      int32_t link = index.Field(n, offset);
      if (link < 0 || link > nodes) {
        Report(c, shown, n, "a link points to node " + std::to_string(link) + ", outside the file");
        links_sound = false;
      }
    }
    const int32_t record = index.Field(n, idx::kNodeRecord);
    if (count == 0) {
      if (record != 0) Report(c, shown, n, "the index of an empty file names a record");
    } else if (record < 1 || static_cast<uint32_t>(record) > records) {
      Report(c, shown, n, "record " + std::to_string(record) + " is not in " + data.shown);
    } else if (int32_t earlier = node_of_record[std::size_t(record)]) {
      Report(c, shown, n,
             "record " + std::to_string(record) + " is in the index twice (also node " +
                 std::to_string(earlier) + ")");
    } else {
      node_of_record[std::size_t(record)] = n;
      if (std::memcmp(node + idx::kNodeKey, data.Key(static_cast<uint32_t>(record)).data(),
                      std::size_t(key_length)) != 0)
        Report(c, shown, n,
               "the key differs from the CAS number of record " + std::to_string(record));
    }
    dbtools::ProgressStep(*c.progress);
  }
  if (!links_sound || count == 0) return;
  if (index.Field(1, idx::kNodeParent) != 0) Report(c, shown, 1, "the root has a parent");

  // The tree from the root, in key order: each node reached once, from the
  // node its parent link names, the keys ascending, a left subtree's keys
  // below its node's.
  std::vector<uint8_t> reached(std::size_t(nodes) + 1, 0);
  std::vector<int32_t> stack;
  const uint8_t* previous = nullptr;
  int32_t first = 0, last = 0;
  reached[1] = 1;
  auto descend = [&](int32_t from, int offset) {
    int32_t child = index.Field(from, offset);
    if (child == 0) return int32_t{0};
    if (reached[std::size_t(child)]) {
      Report(c, shown, from, "links to node " + std::to_string(child) + ", reached before");
      return int32_t{0};
    }
    reached[std::size_t(child)] = 1;
    if (index.Field(child, idx::kNodeParent) != from)
      Report(c, shown, child,
             "the parent link names node " + std::to_string(index.Field(child, idx::kNodeParent)) +
                 ", not node " + std::to_string(from));
    return child;
  };
  for (int32_t n = 1; n != 0 || !stack.empty();) {
    while (n != 0) {
      stack.push_back(n);
      n = descend(n, idx::kNodeLeft);
    }
    n = stack.back();
    stack.pop_back();
    const uint8_t* key = index.Node(n) + idx::kNodeKey;
    if (previous) {
      int order = std::memcmp(previous, key, std::size_t(key_length));
      bool has_left = index.Field(n, idx::kNodeLeft) != 0;
      if (order > 0 || (order == 0 && has_left))
        Report(c, shown, n, "the key is out of order (below the one before it in key order)");
    }
    previous = key;
    if (first == 0) first = index.Field(n, idx::kNodeRecord);
    last = index.Field(n, idx::kNodeRecord);
    n = descend(n, idx::kNodeRight);
  }
  for (int32_t n = 1; n <= nodes; ++n)
    if (!reached[std::size_t(n)]) Report(c, shown, n, "the node is not reached from the root");
  if (idx::GetLong(bytes + idx::kHeaderFirst) != first ||
      idx::GetLong(bytes + idx::kHeaderLast) != last)
    Report(c, shown, 0,
           "the header names records " + std::to_string(idx::GetLong(bytes + idx::kHeaderFirst)) +
               " and " + std::to_string(idx::GetLong(bytes + idx::kHeaderLast)) +
               " as first and last, the tree gives " + std::to_string(first) + " and " +
               std::to_string(last));
}

}  // namespace check
