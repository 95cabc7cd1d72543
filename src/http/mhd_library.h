// libmicrohttpd, loaded when the HTTP server is first asked for: without
// TRV_LK70_HTTP the console maps neither it nor the TLS libraries it brings
// along (about 3 MB of resident memory), as it maps no net-snmp without
// TRV_LK70_AGENTX.
#pragma once

#include <microhttpd.h>

#include <string>

namespace trv {

struct MhdLibrary {
  decltype(&MHD_start_daemon) start_daemon;
  decltype(&MHD_stop_daemon) stop_daemon;
  decltype(&MHD_create_response_from_buffer) create_response_from_buffer;
  decltype(&MHD_create_response_from_callback) create_response_from_callback;
  decltype(&MHD_add_response_header) add_response_header;
  decltype(&MHD_queue_response) queue_response;
  decltype(&MHD_destroy_response) destroy_response;
  decltype(&MHD_get_connection_values) get_connection_values;
  decltype(&MHD_lookup_connection_value) lookup_connection_value;
  decltype(&MHD_get_connection_info) get_connection_info;
  decltype(&MHD_suspend_connection) suspend_connection;
  decltype(&MHD_resume_connection) resume_connection;
};

// The library's functions; false with the reason in problem. The library
// stays loaded for the process's life (the loader counts the loads).
bool LoadMhdLibrary(MhdLibrary& library, std::string& problem);

constexpr const char* kMhdLibraryName = "libmicrohttpd.so.12";

}  // namespace trv
