// The native message-dialog facility.
#pragma once

#include <string>

namespace shell {

struct MessageDialog {
  enum class Kind { Info, Warning, Error };
  enum class Buttons { Ok, OkCancel };

  std::string message;
  std::string title;
  Kind kind = Kind::Info;
  Buttons buttons = Buttons::Ok;
};

class MessageDialogs {
 public:
  virtual ~MessageDialogs() = default;

  // Puts the dialog up by way of the main thread and blocks the calling thread
  // until the user answers. True only for OK; Cancel, dismissal, or a shell that
  // can no longer show dialogs give false. Never call it on the main thread.
  virtual bool show_and_wait(const MessageDialog& dialog) = 0;
};

}  // namespace shell
