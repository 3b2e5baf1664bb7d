#pragma once
// libsoup, the HTTP library, loaded with the first exchange rather than with the program.
// Linked in, it and the libraries it brings (Kerberos, SQLite, HTTP/2, public suffixes
// and more) made every symbol lookup of the program's start longer, before the login page
// could show, though no exchange happens before the user logs in.
//
// Only the functions listed here are used; the build of the application library refuses
// any other call into libsoup (the library is not linked, and undefined symbols fail the
// link).

#include <string>

#include <libsoup/soup.h>

// Every libsoup function the client calls.
#define VELMORA_SOUP_FUNCTIONS(X)             \
  X(soup_message_add_flags)                   \
  X(soup_message_get_request_headers)         \
  X(soup_message_get_response_headers)        \
  X(soup_message_get_status)                  \
  X(soup_message_get_uri)                     \
  X(soup_message_headers_get_content_length)  \
  X(soup_message_headers_get_encoding)        \
  X(soup_message_headers_replace)             \
  X(soup_message_new)                         \
  X(soup_message_new_from_uri)                \
  X(soup_message_set_request_body_from_bytes) \
  X(soup_session_abort)                       \
  X(soup_session_new)                         \
  X(soup_session_new_with_options)            \
  X(soup_session_send_and_read_async)         \
  X(soup_session_send_and_read_finish)        \
  X(soup_session_send_async)                  \
  X(soup_session_send_finish)                 \
  X(soup_session_set_tls_database)

namespace velmora {

// The functions, under their own names: `soup.soup_session_new()`.
struct SoupLibrary {
#define VELMORA_SOUP_MEMBER(name) decltype(&::name) name = nullptr;
  VELMORA_SOUP_FUNCTIONS(VELMORA_SOUP_MEMBER)
#undef VELMORA_SOUP_MEMBER
};

// The file the library is loaded from: its versioned name, found the way the system's
// loader finds a linked library, never through a path the program is given.
inline constexpr const char* kSoupLibraryName = "libsoup-3.0.so.0";

// Said of an exchange, before the reason, when the library cannot be loaded.
inline constexpr const char* kHttpLibraryUnavailable = "HTTP-biblioteket kunde inte läsas in: ";

// The library, loaded on the first call and kept; null when it cannot be loaded or lacks a
// function, with the reason in `error` (when given).
const SoupLibrary* soupLibrary(std::string* error = nullptr);

}  // namespace velmora
