// The index file: a binary search tree on disk, one key per node, with parent
// links. Record 0 holds the header, records 1..N the nodes; every record is
// R = K + 21 bytes and every number is a little-endian 32-bit long.
#pragma once

#include <cstdint>
#include <cstring>

namespace idx {

inline constexpr uint16_t kIndexSignature = 0x5431;  // stored as 31h 54h
inline constexpr int kHeaderSize = 21;
inline constexpr int kNodeFieldsSize = 21;  // record, node, right, left, parent, key length
inline constexpr int kMaxKeyLength = 100;
inline constexpr int kNodeBufferSize = kNodeFieldsSize + kMaxKeyLength;  // 121

// Offsets of the header fields in record 0.
inline constexpr int kHeaderSignature = 0;
inline constexpr int kHeaderFirst = 2;
inline constexpr int kHeaderLast = 6;
inline constexpr int kHeaderKeyLength = 10;
inline constexpr int kHeaderCount = 13;

// Offsets of the node fields.
inline constexpr int kNodeRecord = 0;
inline constexpr int kNodeNumber = 4;
inline constexpr int kNodeRight = 8;
inline constexpr int kNodeLeft = 12;
inline constexpr int kNodeParent = 16;
inline constexpr int kNodeKeyLength = 20;
inline constexpr int kNodeKey = 21;

inline int32_t GetLong(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                              uint32_t(p[3]) << 24);
}
inline void PutLong(uint8_t* p, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// The header as the program uses it; Encode/Decode convert the 21 bytes.
// Unused bytes (11-12, 17-20) are written as zeros and ignored when read.
struct IndexHeader {
  uint16_t signature = 0;
  int32_t firstRecord = 0;  // record number of the lowest key; 0 when empty
  int32_t lastRecord = 0;   // record number of the highest key; 0 when empty
  uint8_t keyLength = 0;    // K
  int32_t recordCount = 0;  // data records covered
};
void EncodeHeader(const IndexHeader& header, uint8_t bytes[kHeaderSize]);
IndexHeader DecodeHeader(const uint8_t bytes[kHeaderSize]);

// A node buffer: the node fields followed by room for the longest key. Only
// the first R bytes come from the file.
struct NodeBuffer {
  uint8_t bytes[kNodeBufferSize];
};

inline int32_t NodeRecord(const NodeBuffer& n) {
  return GetLong(n.bytes + kNodeRecord);
}
inline int32_t NodeNumber(const NodeBuffer& n) {
  return GetLong(n.bytes + kNodeNumber);
}
inline int32_t NodeRight(const NodeBuffer& n) {
  return GetLong(n.bytes + kNodeRight);
}
inline int32_t NodeLeft(const NodeBuffer& n) {
  return GetLong(n.bytes + kNodeLeft);
}
inline int32_t NodeParent(const NodeBuffer& n) {
  return GetLong(n.bytes + kNodeParent);
}
inline uint8_t NodeKeyLength(const NodeBuffer& n) {
  return n.bytes[kNodeKeyLength];
}
inline const uint8_t* NodeKey(const NodeBuffer& n) {
  return n.bytes + kNodeKey;
}

// Fills a node buffer: the fields and K key bytes; the rest is zeroed.
void MakeNode(NodeBuffer& node, int32_t record, int32_t number, int32_t right, int32_t left,
              int32_t parent, const uint8_t* key, int keyLength);

// Unsigned byte-wise comparison of two byte ranges of the given lengths (a
// shorter range that is a prefix of the longer one is the smaller).
int CompareKeys(const uint8_t* a, int lengthA, const uint8_t* b, int lengthB);

}  // namespace idx
