// Strings between the engine's interface (UTF-16, handed over in task
// memory) and the control channel (UTF-8).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace standin {

std::string utf8(std::wstring_view wide);
std::wstring wide(std::string_view utf8);
// A copy the receiver frees with CoTaskMemFree, as the engine's strings are.
HRESULT hand_over(const std::wstring& text, LPWSTR* out);
std::wstring lower(std::wstring text);
std::string base64(std::string_view bytes);

}  // namespace standin
