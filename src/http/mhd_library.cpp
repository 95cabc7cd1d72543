#include "http/mhd_library.h"

#include <dlfcn.h>

#include <mutex>

namespace trv {

namespace {

template <class F>
bool Resolve(void* handle, const char* name, F& function, std::string& problem) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  if (function == nullptr) problem = std::string(kMhdLibraryName) + " has no " + name;
  return function != nullptr;
}

}  // namespace

const MhdLibrary* LoadMhdLibrary(std::string& problem) {
  static std::mutex mutex;
  static MhdLibrary library;
  static bool loaded = false;
  static std::string failure;
  std::lock_guard<std::mutex> lock(mutex);
  if (loaded) return &library;
  if (!failure.empty()) {
    problem = failure;
    return nullptr;
  }
  void* handle = dlopen(kMhdLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    failure = std::string("cannot load ") + kMhdLibraryName + " (" + (why ? why : "?") +
              "; Debian's package libmicrohttpd12)";
    problem = failure;
    return nullptr;
  }
  MhdLibrary l{};
  std::string why;
  const bool all = Resolve(handle, "MHD_start_daemon", l.start_daemon, why) &&
                   Resolve(handle, "MHD_stop_daemon", l.stop_daemon, why) &&
                   Resolve(handle, "MHD_create_response_from_buffer", l.create_response_from_buffer, why) &&
                   Resolve(handle, "MHD_create_response_from_callback", l.create_response_from_callback, why) &&
                   Resolve(handle, "MHD_add_response_header", l.add_response_header, why) &&
                   Resolve(handle, "MHD_queue_response", l.queue_response, why) &&
                   Resolve(handle, "MHD_destroy_response", l.destroy_response, why) &&
                   Resolve(handle, "MHD_get_connection_values", l.get_connection_values, why) &&
                   Resolve(handle, "MHD_lookup_connection_value", l.lookup_connection_value, why) &&
                   Resolve(handle, "MHD_get_connection_info", l.get_connection_info, why) &&
                   Resolve(handle, "MHD_suspend_connection", l.suspend_connection, why) &&
                   Resolve(handle, "MHD_resume_connection", l.resume_connection, why);
  if (!all) {
    failure = why;
    problem = why;
    return nullptr;  // the handle stays open: nothing of it runs
  }
  library = l;
  loaded = true;
  return &library;
}

}  // namespace trv
