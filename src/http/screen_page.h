// The live screen's page: HTML, its script and style, served by the
// console itself (nothing is fetched from elsewhere; the script runs under
// a Content-Security-Policy that allows only the console's own files).
#pragma once

namespace trv {

extern const char kScreenPageHtml[];
extern const char kScreenPageScript[];
extern const char kScreenPageStyle[];

}  // namespace trv
