// PLACEHOLDER: weak stand-ins for names that the resource reader defines;
// the real definitions win. Delete this file once the resource reader
// provides resource_txt and ResourceError.
#include <cstdlib>

#include "resources/resources.h"

__attribute__((weak)) TEXTFILE resource_txt;

__attribute__((weak)) void ResourceError(long line, const char *message, const char *hint) {
  ilog_printf("\n\nError in resource.txt at line %ld: %s\r\n", line, message);
  if (hint) ilog_printf("\r\n%s\r\n", hint);
  exit(1);
}
