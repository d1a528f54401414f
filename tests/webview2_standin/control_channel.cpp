/*
 * Connects to the test once and starts a detached thread that cuts the incoming bytes into lines,
 * parses them and posts each command to the UI thread. The handler runs there, and its reply
 * writes the answer with the command's id. `connection` is set before the thread starts and not
 * changed afterwards; a mutex keeps answers from mixing.
 */
#include "control_channel.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "record.h"
#include "ui_thread.h"

namespace standin {
namespace {

SOCKET connection = INVALID_SOCKET;

// Never freed, so a late answer can still lock it while the process's statics are being destroyed.
std::mutex& send_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

void send_line(const nlohmann::json& message) {
  // Without `replace`, text that is not valid UTF-8 would make `dump` throw. The indent of -1
  // keeps the message on one line.
  const std::string line =
      message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const std::lock_guard lock(send_mutex());
  std::size_t sent = 0;
  while (sent < line.size()) {
    const int n = send(connection, line.data() + sent, static_cast<int>(line.size() - sent), 0);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void read_commands(CommandHandler handler) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const int n = recv(connection, buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(n));
    // One `recv` may bring half a line or several; an unfinished tail waits in `pending` for the
    // next.
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      auto command = nlohmann::json::parse(pending.substr(0, end), nullptr, false);
      pending.erase(0, end + 1);
      if (command.is_discarded()) {
        note("bad_commands", 1);
        continue;
      }
      post_to_ui([handler, command = std::move(command)] {
        const auto id = command.value("id", nlohmann::json());
        handler(command, [id](nlohmann::json answer) {
          answer["id"] = id;
          send_line(answer);
        });
      });
    }
  }
}

}  // namespace

void open_control_channel(CommandHandler handler) {
  const char* port = std::getenv("VANU_STANDIN_CONTROL");
  if (connection != INVALID_SOCKET || port == nullptr) return;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return;
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    closesocket(s);
    return;
  }
  connection = s;
  // Reads until the test or the process ends.
  std::thread(read_commands, std::move(handler)).detach();
}

}  // namespace standin
