// The view's settings: every switch the backend turns, kept for the test.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "counted.h"
#include "record.h"
#include "unimplemented.h"

namespace standin {

// Each switch answers its documented default until the backend sets it.
#define STANDIN_SWITCH(Name, default_value)                    \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { \
    return get(#Name, default_value, value);                   \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {  \
    return put(#Name, value);                                  \
  }

// The macro turns each switch's name into the key that its getter and setter share, so a switch
// needs no field of its own.
class Settings final : public Counted<UnimplementedICoreWebView2Settings5, Kind::Settings> {
 public:
  STANDIN_SWITCH(IsScriptEnabled, TRUE)
  STANDIN_SWITCH(IsWebMessageEnabled, TRUE)
  STANDIN_SWITCH(AreDefaultScriptDialogsEnabled, TRUE)
  STANDIN_SWITCH(IsStatusBarEnabled, TRUE)
  STANDIN_SWITCH(AreDevToolsEnabled, TRUE)
  STANDIN_SWITCH(AreDefaultContextMenusEnabled, TRUE)
  STANDIN_SWITCH(AreHostObjectsAllowed, TRUE)
  STANDIN_SWITCH(IsZoomControlEnabled, TRUE)
  STANDIN_SWITCH(IsBuiltInErrorPageEnabled, TRUE)
  STANDIN_SWITCH(AreBrowserAcceleratorKeysEnabled, TRUE)
  STANDIN_SWITCH(IsPasswordAutosaveEnabled, FALSE)
  STANDIN_SWITCH(IsGeneralAutofillEnabled, TRUE)
  STANDIN_SWITCH(IsPinchZoomEnabled, TRUE)

  // The switches the backend set, by name.
  nlohmann::json state() const { return set_; }

 private:
  // Looks the name up among the switches set so far: IsPasswordAutosaveEnabled reads FALSE until
  // put_ stores a value, and that value afterwards. Reading stores nothing, so state() doesn't
  // show it.
  HRESULT get(const char* name, BOOL default_value, BOOL* value) const {
    if (value == nullptr) return E_POINTER;
    *value = set_.contains(name) ? set_.at(name).get<bool>() : default_value;
    return S_OK;
  }
  // An off-thread call is noted under the bare switch name, such as "IsScriptEnabled".
  HRESULT put(const char* name, BOOL value) {
    check_thread(name);
    // Stored as a JSON bool, so any nonzero BOOL reads back as 1. A switch set to its default is
    // stored too, and so appears in state().
    set_[name] = value != FALSE;
    return S_OK;
  }

  // Starts as an empty object rather than null, so state() is {} when nothing was set.
  nlohmann::json set_ = nlohmann::json::object();
};

#undef STANDIN_SWITCH

}  // namespace standin
