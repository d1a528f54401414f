#include "default_background.h"

#include <cstdio>
#include <cwchar>

#include "text.h"

namespace standin {
namespace {

struct Read {
  bool done = false;
  COREWEBVIEW2_COLOR colour{255, 255, 255, 255};
  nlohmann::json variable;
};

Read& read() {
  static auto* state = new Read;
  return *state;
}

// "The value must be a hex value that can optionally prepend a 0x ... any
// hex value fewer than 8 digits will assume a prepended 00": transparent.
COREWEBVIEW2_COLOR parse(const wchar_t* text) {
  if (std::wcsncmp(text, L"0x", 2) == 0 || std::wcsncmp(text, L"0X", 2) == 0) text += 2;
  const unsigned long value = std::wcstoul(text, nullptr, 16);
  return {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
          static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
}

}  // namespace

void read_default_background() {
  Read& state = read();
  if (state.done) return;
  state.done = true;
  wchar_t text[64];
  const DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", text, 64);
  if (length == 0 || length >= 64) return;
  state.variable = utf8(text);
  state.colour = parse(text);
}

COREWEBVIEW2_COLOR default_background() {
  return read().colour;
}

const nlohmann::json& default_background_variable() {
  return read().variable;
}

std::string colour_text(COREWEBVIEW2_COLOR colour) {
  char text[10];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X%02X", colour.A, colour.R, colour.G, colour.B);
  return text;
}

}  // namespace standin
