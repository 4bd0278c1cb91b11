// The page has no PNG files: screenshots come from the canvas itself.
#include "machine/png.h"

namespace machine {

bool write_png(const std::string&, const uint32_t*, int, int, std::string* error) {
  *error = "no PNG files in the browser";
  return false;
}

bool read_png(const std::string&, std::vector<uint32_t>&, int*, int*, std::string* error) {
  *error = "no PNG files in the browser";
  return false;
}

}  // namespace machine
