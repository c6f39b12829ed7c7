#include "index/format.h"

namespace idx {

void EncodeHeader(const IndexHeader& header, uint8_t bytes[kHeaderSize]) {
  std::memset(bytes, 0, kHeaderSize);
  bytes[kHeaderSignature] = uint8_t(header.signature & 0xFF);
  bytes[kHeaderSignature + 1] = uint8_t(header.signature >> 8);
  PutLong(bytes + kHeaderFirst, header.firstRecord);
  PutLong(bytes + kHeaderLast, header.lastRecord);
  bytes[kHeaderKeyLength] = header.keyLength;
  PutLong(bytes + kHeaderCount, header.recordCount);
}

IndexHeader DecodeHeader(const uint8_t bytes[kHeaderSize]) {
  IndexHeader h;
  h.signature = uint16_t(bytes[kHeaderSignature] | bytes[kHeaderSignature + 1] << 8);
  h.firstRecord = GetLong(bytes + kHeaderFirst);
  h.lastRecord = GetLong(bytes + kHeaderLast);
  h.keyLength = bytes[kHeaderKeyLength];
  h.recordCount = GetLong(bytes + kHeaderCount);
  return h;
}

void MakeNode(NodeBuffer& node, int32_t record, int32_t number, int32_t right, int32_t left,
              int32_t parent, const uint8_t* key, int keyLength) {
  std::memset(node.bytes, 0, sizeof node.bytes);
  PutLong(node.bytes + kNodeRecord, record);
  PutLong(node.bytes + kNodeNumber, number);
  PutLong(node.bytes + kNodeRight, right);
  PutLong(node.bytes + kNodeLeft, left);
  PutLong(node.bytes + kNodeParent, parent);
  node.bytes[kNodeKeyLength] = uint8_t(keyLength);
  if (keyLength > 0 && key) std::memcpy(node.bytes + kNodeKey, key, std::size_t(keyLength));
}

int CompareKeys(const uint8_t* a, int lengthA, const uint8_t* b, int lengthB) {
  int common = lengthA < lengthB ? lengthA : lengthB;
  int c = common > 0 ? std::memcmp(a, b, std::size_t(common)) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

}  // namespace idx
