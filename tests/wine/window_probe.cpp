// Reads what the window system knows about one top-level window, from inside
// the same Wine prefix as the program under test, and prints it as one line of
// JSON on standard output:
//
//   window_probe window TITLE   size, place, styles and state of the window,
//                               its monitor's work area and the system's DPI
//   window_probe dialog TITLE   the texts of a message box's controls
//   window_probe plain TITLE    shows an ordinary resizable, maximizable window
//                               until it is closed: what the fixed one is
//                               compared with
//   window_probe buttons TITLE TEXT [click]
//                               the windows titled TITLE with a control
//                               labelled TEXT: their count, the first one's
//                               texts; with click, that control is clicked
//   window_probe dpi TITLE DPI  sends the window the WM_DPICHANGED of a move
//                               to a monitor of DPI (Wine has one scale only),
//                               its suggested rectangle in the window's process
//
// Prints {"found":false} when no visible window has that title.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

std::string json_string(const std::wstring& text) {
  std::string quoted = "\"";
  for (const char c : utf8(text)) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::wstring text_of(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK match_title(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (IsWindowVisible(hwnd) && text_of(hwnd) == search->title) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

void print_window(HWND hwnd) {
  RECT client{};
  RECT outer{};
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &outer);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
  std::printf("{\"frame\":[%ld,%ld,%ld,%ld],\"work\":[%ld,%ld,%ld,%ld],", outer.left, outer.top,
              outer.right, outer.bottom, monitor.rcWork.left, monitor.rcWork.top,
              monitor.rcWork.right, monitor.rcWork.bottom);
  std::printf(
      "\"found\":true,\"title\":%s,\"client\":[%ld,%ld],\"outer\":[%ld,%ld],"
      "\"caption\":%s,\"thick_frame\":%s,\"maximize_box\":%s,\"minimize_box\":%s,"
      "\"system_menu\":%s,\"visible\":%s,\"zoomed\":%s,\"iconic\":%s,\"foreground\":%s,"
      "\"dpi\":%u}\n",
      json_string(text_of(hwnd)).c_str(), client.right, client.bottom, outer.right - outer.left,
      outer.bottom - outer.top, (style & WS_CAPTION) == WS_CAPTION ? "true" : "false",
      (style & WS_THICKFRAME) ? "true" : "false", (style & WS_MAXIMIZEBOX) ? "true" : "false",
      (style & WS_MINIMIZEBOX) ? "true" : "false", (style & WS_SYSMENU) ? "true" : "false",
      IsWindowVisible(hwnd) ? "true" : "false", IsZoomed(hwnd) ? "true" : "false",
      IsIconic(hwnd) ? "true" : "false", GetForegroundWindow() == hwnd ? "true" : "false",
      GetDpiForSystem());
}

BOOL CALLBACK collect_text(HWND child, LPARAM data) {
  auto* texts = reinterpret_cast<std::vector<std::wstring>*>(data);
  const std::wstring text = text_of(child);
  if (!text.empty()) texts->push_back(text);
  return TRUE;
}

void print_dialog(HWND hwnd) {
  std::vector<std::wstring> texts;
  EnumChildWindows(hwnd, collect_text, reinterpret_cast<LPARAM>(&texts));
  std::string list;
  for (const auto& text : texts) list += (list.empty() ? "" : ",") + json_string(text);
  std::printf("{\"found\":true,\"title\":%s,\"texts\":[%s]}\n", json_string(text_of(hwnd)).c_str(),
              list.c_str());
}

struct ButtonSearch {
  std::wstring title;
  std::wstring button;
  int count = 0;
  HWND first_dialog = nullptr;
  HWND first_button = nullptr;
};

BOOL CALLBACK find_button(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<ButtonSearch*>(data);
  if (text_of(child) != search->button) return TRUE;
  search->first_button = child;
  return FALSE;
}

BOOL CALLBACK match_with_button(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<ButtonSearch*>(data);
  if (!IsWindowVisible(hwnd) || text_of(hwnd) != search->title) return TRUE;
  ButtonSearch inner{search->title, search->button};
  EnumChildWindows(hwnd, find_button, reinterpret_cast<LPARAM>(&inner));
  if (inner.first_button == nullptr) return TRUE;
  if (search->count++ == 0) {
    search->first_dialog = hwnd;
    search->first_button = inner.first_button;
  }
  return TRUE;
}

// The windows titled `title` that have a control labelled `button`: how
// many, the first one's texts, and with `click` that control clicked.
int print_buttons(const wchar_t* title, const wchar_t* button, bool click) {
  ButtonSearch search{title, button};
  EnumWindows(match_with_button, reinterpret_cast<LPARAM>(&search));
  if (search.count == 0) {
    std::printf("{\"found\":false,\"count\":0}\n");
    return 0;
  }
  std::vector<std::wstring> texts;
  EnumChildWindows(search.first_dialog, collect_text, reinterpret_cast<LPARAM>(&texts));
  std::string list;
  for (const auto& text : texts) list += (list.empty() ? "" : ",") + json_string(text);
  if (click) PostMessageW(search.first_button, BM_CLICK, 0, 0);
  std::printf("{\"found\":true,\"count\":%d,\"texts\":[%s]}\n", search.count, list.c_str());
  return 0;
}

LRESULT CALLBACK plain_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

int show_plain_window(const wchar_t* title) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = plain_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"PlainWindow";
  RegisterClassW(&window_class);
  const HWND hwnd =
      CreateWindowW(L"PlainWindow", title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400,
                    300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

// The message carries a pointer to the suggested rectangle, which the system
// does not copy between processes: it is written into the window's own.
int send_dpi_change(HWND hwnd, UINT dpi) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(hwnd, &process_id);
  const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process_id);
  if (process == nullptr) return 1;
  RECT suggested{};
  GetWindowRect(hwnd, &suggested);
  void* remote =
      VirtualAllocEx(process, nullptr, sizeof(suggested), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (remote == nullptr ||
      !WriteProcessMemory(process, remote, &suggested, sizeof(suggested), nullptr)) {
    CloseHandle(process);
    return 1;
  }
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  std::printf("{\"found\":true}\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool dpi = argc == 4 && std::wstring(argv[1]) == L"dpi";
  if (argc >= 4 && std::wstring(argv[1]) == L"buttons") {
    return print_buttons(argv[2], argv[3], argc == 5 && std::wstring(argv[4]) == L"click");
  }
  if (argc != 3 && !dpi) {
    std::fprintf(stderr,
                 "usage: window_probe window|dialog|plain TITLE | dpi TITLE DPI | buttons TITLE "
                 "TEXT [click]\n");
    return 2;
  }
  if (std::wstring(argv[1]) == L"plain") return show_plain_window(argv[2]);
  // Sizes in physical pixels, as the program under test sees its own.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  Search search{argv[2]};
  EnumWindows(match_title, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) {
    std::printf("{\"found\":false}\n");
  } else if (dpi) {
    if (send_dpi_change(search.found, static_cast<UINT>(_wtoi(argv[3]))) != 0) return 1;
  } else if (std::wstring(argv[1]) == L"dialog") {
    print_dialog(search.found);
  } else {
    print_window(search.found);
  }
  std::fflush(stdout);
  return 0;
}
