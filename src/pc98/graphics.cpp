/*
 * Changes the machine's graphics planes, palette and display settings, and gives read access to
 * plane memory. Palette changes pass through port_write, which remembers the selected entry from
 * one write to the next.
 */
#include "pc98/graphics.h"

#include <cstring>

#include "machine/machine.h"

namespace torva {

namespace {
// The palette ports: A8h selects the entry, ACh red, AAh green, AEh blue.
uint8_t palette_index_port = 0;
void port_write(int port, uint8_t v) {
  auto& m = machine::the_machine();
  // The observer, when one is set, sees the raw value before it takes effect, for unhandled ports
  // too.
  if (m.port_observer != nullptr) m.port_observer(port, v);
  switch (port) {
    case 0xA8: palette_index_port = v; break;
    case 0xAC: m.palette[palette_index_port & 15][0] = v; break;
    case 0xAA: m.palette[palette_index_port & 15][1] = v; break;
    case 0xAE: m.palette[palette_index_port & 15][2] = v; break;
    default: break;
  }
  m.touch();
}
}  // namespace

void graphics_on() {
  auto& m = machine::the_machine();
  m.graphics_display = true;
  m.touch();
}

void graphics_off() {
  auto& m = machine::the_machine();
  m.graphics_display = false;
  m.touch();
}

void clear_planes() {
  auto& m = machine::the_machine();
  for (auto& p : m.plane) std::memset(p, 0x00, sizeof p);
  m.touch();
}

void fill_planes() {
  auto& m = machine::the_machine();
  for (auto& p : m.plane) std::memset(p, 0xFF, sizeof p);
  m.touch();
}

void set_palette(int8_t index, int8_t red, int8_t green, int8_t blue) {
  if (red < 0) red = 0;
  if (green < 0) green = 0;
  if (blue < 0) blue = 0;
  // The entry must be selected first, since the three colour writes go to whichever entry was
  // selected last; only the low four bits count there, so index 17 sets entry 1.
  port_write(0xA8, static_cast<uint8_t>(index));
  port_write(0xAC, static_cast<uint8_t>(red));
  port_write(0xAA, static_cast<uint8_t>(green));
  port_write(0xAE, static_cast<uint8_t>(blue));
}

void graphics_setup() {
  auto& m = machine::the_machine();
  m.analog_mode = true;
  m.display_area = 0xC0;
}

void put_planes(const uint8_t* const planes[4]) {
  auto& m = machine::the_machine();
  // Each source must hold at least 80 * 400 = 32000 bytes; plane bytes beyond those keep their old
  // content.
  for (int p = 0; p < machine::PLANE_COUNT; ++p) std::memcpy(m.plane[p], planes[p], PLANE_SHOWN_BYTES);
  m.touch();
}

const uint8_t* plane_memory(int plane) { return machine::the_machine().plane[plane & 3]; }

}  // namespace torva
