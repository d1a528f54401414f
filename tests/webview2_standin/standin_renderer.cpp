// The stand-in's render process: a real process for the shell to find among
// the engine's processes and end, which does nothing but wait. It ends with
// the process that started it (its id is the one argument), so that no test
// leaves one behind.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const auto parent_id = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
  const HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, parent_id);
  if (parent == nullptr) return 3;
  WaitForSingleObject(parent, INFINITE);
  return 0;
}
