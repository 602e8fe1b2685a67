#pragma once
#include <curl/curl.h>

// Runs one libcurl transfer while the Qt event loop goes on: the transfer's sockets and
// timer are watched by the loop, so the window repaints and its commands work while a
// provider takes its time. Used on the thread of the application object only; elsewhere (and
// without an application object) the transfer simply blocks.
namespace curlwait {

// The transfer's result, as curl_easy_perform would give it. Returns CURLE_ABORTED_BY_CALLBACK
// when the wait was cut short: the application is quitting, or abortAll() was called.
CURLcode perform(CURL* easy);

// Whether transfers on this thread keep the event loop going (off: they block, as in tests
// and tools that have no window). The program turns it on at start.
void setEnabled(bool on);
bool enabled();

// Cuts every running transfer short (a confirmed close that will not wait any longer).
void abortAll();

// Whether a transfer is running now (a command that must not start meanwhile asks).
bool active();

}  // namespace curlwait
