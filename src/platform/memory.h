// Memory from GetMem, owned: a Block holds an object (Block<T>) or an array
// of them (Block<T[]>) made in place in one block and, when it goes, destroys
// them and gives the block back with the size it was asked for, so that the
// free-memory limit's accounting stays whole on every path out, errors and
// halts included. An empty Block is memory that was refused: whoever asked
// for it reports the shortage.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/system.h"

namespace platform {

// One object; as small as a pointer, so that records that hold one keep
// their size.
template <typename T>
struct Block {
  Block() = default;
  Block(Block&& other) noexcept : item(std::exchange(other.item, nullptr)) {}
  Block& operator=(Block&& other) noexcept {
    if (this != &other) {
      reset();
      item = std::exchange(other.item, nullptr);
    }
    return *this;
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { reset(); }

  void reset() {
    if (!item) return;
    T* held = std::exchange(item, nullptr);
    held->~T();
    FreeMem(held, sizeof(T));
  }
  explicit operator bool() const { return item != nullptr; }
  T* get() const { return item; }
  T* operator->() const { return item; }
  T& operator*() const { return *item; }

  template <typename U, typename... Args>
  friend Block<U> New(Args&&... args);

 private:
  T* item = nullptr;
};

// n objects in one block.
template <typename T>
struct Block<T[]> {
  Block() = default;
  Block(Block&& other) noexcept
      : items(std::exchange(other.items, nullptr)), count(std::exchange(other.count, 0)) {}
  Block& operator=(Block&& other) noexcept {
    if (this != &other) {
      reset();
      items = std::exchange(other.items, nullptr);
      count = std::exchange(other.count, 0);
    }
    return *this;
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { reset(); }

  void reset() {
    if (!items) return;
    T* held = std::exchange(items, nullptr);
    const std::size_t n = std::exchange(count, 0);
    std::destroy_n(held, n);
    FreeMem(held, n * sizeof(T));
  }
  explicit operator bool() const { return items != nullptr; }
  T* get() const { return items; }
  T& operator[](std::size_t i) const { return items[i]; }
  std::size_t size() const { return count; }  // objects
  std::size_t bytes() const { return count * sizeof(T); }

  template <typename U>
  friend Block<U[]> NewArray(std::size_t n);

 private:
  T* items = nullptr;
  std::size_t count = 0;
};

// One T made in place from args; empty when the memory is refused.
template <typename T, typename... Args>
Block<T> New(Args&&... args) {
  Block<T> block;
  void* memory = GetMem(sizeof(T));
  if (!memory) return block;
  try {
    // Braces for a plain record, which not every compiler makes from parentheses.
    if constexpr (std::is_aggregate_v<T>) {
      block.item = ::new (memory) T{std::forward<Args>(args)...};
    } else {
      block.item = ::new (memory) T(std::forward<Args>(args)...);
    }
  } catch (...) {
    FreeMem(memory, sizeof(T));
    throw;
  }
  return block;
}

// n objects of T, default-initialised (so bytes keep what the block held, as
// GetMem's do); empty when the memory is refused. n may be 0: GetMem still
// gives a block, and the caller sees memory that was not refused.
template <typename T>
Block<T[]> NewArray(std::size_t n) {
  Block<T[]> block;
  void* memory = GetMem(n * sizeof(T));
  if (!memory) return block;
  T* items = static_cast<T*>(memory);
  try {
    std::uninitialized_default_construct_n(items, n);
  } catch (...) {
    FreeMem(memory, n * sizeof(T));
    throw;
  }
  block.items = items;
  block.count = n;
  return block;
}

}  // namespace platform
