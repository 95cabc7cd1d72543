/*
 * Opens libmicrohttpd at run time and fills a table of pointers to its functions. LoadMhdLibrary
 * loads the library, then has Resolve look up each function by name, stopping at the first that is
 * missing. After a false return the table may be partly filled and must not be called through.
 */
#include "http/mhd_library.h"

#include <dlfcn.h>

namespace trv {

namespace {

// F comes from the table's member, whose type is the library's own declaration; only the name in
// the text has to be kept in step by hand.
template <class F>
bool Resolve(void* handle, const char* name, F& function, std::string& problem) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  if (function == nullptr) problem = std::string(kMhdLibraryName) + " has no " + name;
  return function != nullptr;
}

}  // namespace

bool LoadMhdLibrary(MhdLibrary& library, std::string& problem) {
  // RTLD_NOW makes an unresolved function fail here and not at a later call; RTLD_LOCAL keeps the
  // library's symbols from serving libraries loaded afterwards.
  void* handle = dlopen(kMhdLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and kept.
    const char* why = dlerror();
    problem = std::string("cannot load ") + kMhdLibraryName + " (" + (why ? why : "?") +
              "; Debian's package libmicrohttpd12)";
    return false;
  }
  MhdLibrary& l = library;
  return Resolve(handle, "MHD_start_daemon", l.start_daemon, problem) &&
         Resolve(handle, "MHD_stop_daemon", l.stop_daemon, problem) &&
         Resolve(handle, "MHD_create_response_from_buffer", l.create_response_from_buffer, problem) &&
         Resolve(handle, "MHD_create_response_from_callback", l.create_response_from_callback, problem) &&
         Resolve(handle, "MHD_add_response_header", l.add_response_header, problem) &&
         Resolve(handle, "MHD_queue_response", l.queue_response, problem) &&
         Resolve(handle, "MHD_destroy_response", l.destroy_response, problem) &&
         Resolve(handle, "MHD_get_connection_values", l.get_connection_values, problem) &&
         Resolve(handle, "MHD_lookup_connection_value", l.lookup_connection_value, problem) &&
         Resolve(handle, "MHD_get_connection_info", l.get_connection_info, problem) &&
         Resolve(handle, "MHD_suspend_connection", l.suspend_connection, problem) &&
         Resolve(handle, "MHD_resume_connection", l.resume_connection, problem);
}

}  // namespace trv
