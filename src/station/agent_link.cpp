// Finding and loading the AgentX module, and which sockets it may use.
#include "station/agent_link.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace trv {

namespace {

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  unsigned a = 0, b = 0, c = 0, d = 0;
  char tail = 0;
  return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 && b < 256 &&
         c < 256 && d < 256;
}

#ifndef TRV_LK70_MODULE_DIR_FROM_BIN
#define TRV_LK70_MODULE_DIR_FROM_BIN "../lib/trv_lk70"
#endif

// The module sits next to the program in the build folder; installed, in
// the library folder of its own, found from the program's folder so that
// a prefix or a DESTDIR moved as a whole still holds together.
std::filesystem::path ModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return kAgentXModuleName;
  const std::filesystem::path beside = program.parent_path() / kAgentXModuleName;
  if (std::filesystem::exists(beside, error)) return beside;
  return (program.parent_path() / TRV_LK70_MODULE_DIR_FROM_BIN / kAgentXModuleName).lexically_normal();
}

// Keeps the module loaded for as long as a session from it lives.
class LoadedAgentLink : public AgentLink {
 public:
  LoadedAgentLink(void* module, AgentLink* session) : module_(module), session_(session) {}
  ~LoadedAgentLink() override {
    delete session_;
    // The module stays mapped: net-snmp leaves handlers and atexit work
    // behind that may still point into it.
    (void)module_;
  }

 private:
  void* module_;
  AgentLink* session_;
};

}  // namespace

bool AcceptableAgentXSocket(const std::string& socket) {
  if (socket.empty()) return false;
  if (socket[0] == '/') return true;
  if (socket.rfind("unix:", 0) == 0) return socket.size() > 5;
  const std::string address = socket.rfind("tcp:", 0) == 0 ? socket.substr(4) : socket;
  std::string host = address;
  if (!address.empty() && address[0] == '[') {
    const std::size_t close = address.find(']');
    if (close == std::string::npos) return false;
    host = address.substr(0, close + 1);
  } else {
    const std::size_t colon = address.rfind(':');
    if (colon != std::string::npos) host = address.substr(0, colon);
  }
  return IsLoopbackHost(host);
}

std::unique_ptr<AgentLink> OpenAgentLink(const std::string& socket, std::shared_ptr<AgentMailbox> mailbox,
                                         std::string& problem) {
  if (!AcceptableAgentXSocket(socket)) {
    problem = "AgentX socket \"" + socket + "\" is neither a unix socket nor a loopback TCP address";
    return nullptr;
  }
  const std::filesystem::path path = ModulePath();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    problem = std::string("cannot load ") + path.string() + ": " + (why != nullptr ? why : "?");
    return nullptr;
  }
  auto open = reinterpret_cast<OpenAgentXSessionFunction>(dlsym(module, kAgentXEntryName));
  if (open == nullptr) {
    problem = path.string() + " has no " + kAgentXEntryName;
    return nullptr;
  }
  AgentLink* session = open(socket, std::move(mailbox), problem);
  if (session == nullptr) return nullptr;
  return std::make_unique<LoadedAgentLink>(module, session);
}

}  // namespace trv
