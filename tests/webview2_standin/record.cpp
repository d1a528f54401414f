/*
 * Keeps one process-wide JSON object of named lists behind a mutex. The thread check and the
 * answer to unmodelled calls both write through note(), and notes() returns a copy made under the
 * lock.
 */
#include "record.h"

#include <mutex>

#include "ui_thread.h"
#include "unimplemented.h"

namespace standin {
namespace {

std::mutex& notes_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Never destroyed: the DLL may be asked for it while the process ends.
nlohmann::json& notes_storage() {
  static auto* storage = new nlohmann::json(nlohmann::json::object());
  return *storage;
}

}  // namespace

void note(const std::string& name, nlohmann::json entry) {
  const std::lock_guard lock(notes_mutex());
  // A new name starts as a JSON null, which push_back turns into an array.
  notes_storage()[name].push_back(std::move(entry));
}

nlohmann::json notes() {
  const std::lock_guard lock(notes_mutex());
  return notes_storage();
}

void check_thread(const char* method) {
  if (!on_ui_thread()) note("off_thread", method);
}

// Called off the UI thread, this leaves two notes: "off_thread" and "unimplemented".
HRESULT unimplemented_call(const char* method) {
  check_thread(method);
  note("unimplemented", method);
  return E_NOTIMPL;
}

}  // namespace standin
