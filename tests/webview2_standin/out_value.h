// A property's value handed to the caller's out parameter, as the engine's
// getters do: E_POINTER for none.
#pragma once

#include <windows.h>

namespace standin {

template <class T>
HRESULT give(T value, T* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace standin
