/*
 * Scans the front-end table by name and hands out the row's own key names rather than a copy; the
 * fallback needs at least one row.
 */
#include "host/key_names.h"

#include "host/frontend_table.h"

namespace frontend {

const torva::KeyNames* find_key_names(const std::string& frontend) {
  for (const FrontEndRow& row : frontend_table())
    if (frontend == row.name) return &row.keys;
  return nullptr;
}

const torva::KeyNames& key_names(const std::string& frontend) {
  const torva::KeyNames* names = find_key_names(frontend);
  return names != nullptr ? *names : frontend_table().front().keys;
}

}  // namespace frontend
