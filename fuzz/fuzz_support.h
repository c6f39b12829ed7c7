// What the fuzz targets share: the layers started once with errors recorded
// instead of halting, a scratch directory for the files a run writes, and the
// key function of the index runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Starts console, runtime, data-file and index layers once per process (again
// after a halt, whose exit chain has stopped them): HaltOnError off and a
// halt that throws, so that every reported error is an ordinary outcome.
void StartLayers();
// Runs one input's work; a halt is caught and the layers are started afresh.
template <typename Fn>
void Run(Fn&& fn);

// A file of the scratch directory, which becomes the current directory on
// first use (and is removed at exit); the name returned is relative to it.
std::string ScratchFile(const std::string& name);
void WriteFile(const std::string& path, const uint8_t* data, std::size_t size);

// Reads every typed slot of the current work area's record buffer, so that a
// buffer shorter than its field list shows up as an out-of-bounds read.
uint32_t TouchRecord();

// The key of the index runs: the first field's text when it is a character
// field, else an empty key.
std::string FirstFieldKey();

void CatchHalt(void (*fn)(void*), void* context);

template <typename Fn>
void Run(Fn&& fn) {
  CatchHalt([](void* c) { (*static_cast<Fn*>(c))(); }, &fn);
}

}  // namespace fuzz
