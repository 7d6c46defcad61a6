// ResponseHeaderReader: reads the head of an HTTP answer one line at a time, as the URL loading receives it (the
// status line, then "Name: value" lines, possibly several heads when interim answers such as 100 Continue come
// first). A new status line starts the headers afresh, so the final answer's headers remain.
//
// Lines come from the server: anything is accepted, malformed lines are skipped, nothing throws except
// std::bad_alloc.
#pragma once

#include <string_view>

#include "platform/url/UrlLoading.h"

namespace platform {

// Applies one raw header line (with or without its CR LF) to the response's reason and headers.
void readResponseHeaderLine(std::string_view line, UrlResponse& response);

}  // namespace platform
