#include "support/test_system.h"

namespace platform {

namespace {

struct TestSystemState {
  // Write faults: once writeBudget more bytes have been written, every write
  // fails with faultCode. Negative: no fault.
  int64_t writeBudget = -1;
  int faultCode = 101;
  bool dateFixed = false;
  Date date = {};
};
TestSystemState testSystem;

void FilesStart() {
  testSystem.writeBudget = -1;
  testSystem.faultCode = 101;
}

int TestWriteAt(File& file, uint64_t offset, const void* buffer, std::size_t count) {
  if (testSystem.writeBudget >= 0) {
    if (static_cast<int64_t>(count) > testSystem.writeBudget) {
      testSystem.writeBudget = 0;
      return testSystem.faultCode;
    }
    testSystem.writeBudget -= static_cast<int64_t>(count);
  }
  return kSystemFiles.writeAt(file, offset, buffer, count);
}

int TestSync(File& file) {
  // A disk that has taken all the bytes it may cannot keep them.
  if (testSystem.writeBudget == 0) return testSystem.faultCode;
  return kSystemFiles.sync(file);
}

void SystemStart() {
  testSystem.dateFixed = false;
}

Date TestToday() {
  return testSystem.dateFixed ? testSystem.date : kHostSystem.today();
}

[[noreturn]] void ThrowHalted(int code) {
  throw ProgramHalted{code};
}

}  // namespace

const FileBackend kTestFiles = {"test", FilesStart, TestWriteAt, TestSync};
const SystemBackend kTestSystem = {"test", SystemStart, TestToday, ThrowHalted};

void InjectWriteFault(int64_t bytes, int code) {
  testSystem.writeBudget = bytes;
  testSystem.faultCode = code;
}

void SetTestDate(const Date* date) {
  testSystem.dateFixed = date != nullptr;
  if (date) testSystem.date = *date;
}

}  // namespace platform
