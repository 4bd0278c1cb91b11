// The page's entry: the program's own (host::run_program), then the way
// out with its status. Under Asyncify the value main returns after it has
// slept is lost, so the status is given to exit here.
#include <emscripten.h>

#include "frontend/web/web_host.h"
#include "host/records_keep.h"
#include "host/run.h"
#include "host/script/replay.h"
#include "host/state_json.h"
#include "machine/machine.h"

// The page keeps the game's journal as the recorder writes it, and learns
// when a resumed game has caught up, or why its journal was refused.
EM_JS(void, js_recorded, (), { if (Module.torvaJournal) Module.torvaJournal(); });
EM_JS(void, js_live, (), { if (Module.torvaLive) Module.torvaLive(); });
EM_JS(void, js_refused, (const char* why), { if (Module.torvaRefused) Module.torvaRefused(UTF8ToString(why)); });

namespace {

// The records in the page's storage (Module.torvaRecords, read when the
// run began, and the page's callbacks that keep them).
EM_JS(int, js_records_length, (), { return lengthBytesUTF8(String(Module.torvaRecords || "")); });
EM_JS(void, js_records_read, (char* buf, int size), { stringToUTF8(String(Module.torvaRecords || ""), buf, size); });
EM_JS(int, js_records_save, (const char* text), {
  const t = UTF8ToString(text);
  if (!Module.torvaRecordsSave || !Module.torvaRecordsSave(t)) return 0;
  Module.torvaRecords = t;
  return 1;
});
// Where the damaged records went, into buf; 0 when they could not be kept.
EM_JS(int, js_records_aside, (char* buf, int size), {
  const as = Module.torvaRecordsAside ? Module.torvaRecordsAside() : "";
  if (!as) return 0;
  stringToUTF8(as, buf, size);
  return 1;
});
EM_JS(void, js_records_tables, (const char* ja, const char* en), {
  if (Module.torvaRecordsTables) Module.torvaRecordsTables(UTF8ToString(ja), UTF8ToString(en));
});
EM_JS(void, js_records_told, (const char* lines), {
  if (Module.torvaRecordsTold) Module.torvaRecordsTold(UTF8ToString(lines));
});

class PageRecords : public host::RecordsStore {
 public:
  std::string where() const override { return "the page's records"; }
  frontend::ReadResult load(std::string* text, std::string* why) override {
    const int n = js_records_length();
    if (n <= 0) return frontend::ReadResult::MISSING;
    if (static_cast<size_t>(n) > records::MAX_TEXT_BYTES) {
      *why = "larger than " + std::to_string(records::MAX_TEXT_BYTES / 1024) + " KiB";
      return frontend::ReadResult::TOO_LARGE;
    }
    text->assign(static_cast<size_t>(n) + 1, '\0');
    js_records_read(text->data(), n + 1);
    text->resize(static_cast<size_t>(n));
    return frontend::ReadResult::READ;
  }
  bool keep_aside(std::string* as, std::string* why) override {
    char name[256] = {};
    if (!js_records_aside(name, sizeof name)) {
      *why = "cannot be put aside";
      return false;
    }
    *as = name;
    return true;
  }
  bool save(const std::string& text, std::string* why) override {
    if (!js_records_save(text.c_str())) {
      *why = "the page's records cannot be kept (the browser's storage refused them)";
      return false;
    }
    show_tables();
    return true;
  }
  void tell(const std::vector<std::string>& lines) override {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    js_records_told(all.c_str());
  }
  // Both languages' tables for the page's records button.
  void show_tables() {
    std::string text, why;
    records::Records r;
    if (load(&text, &why) == frontend::ReadResult::TOO_LARGE || !records::parse(text, &r, &why)) r = {};
    js_records_tables(records::tables_text(r, "ja").c_str(), records::tables_text(r, "en").c_str());
  }
};

frontend::Recorder* the_recorder() {
  for (machine::InputTap* tap : machine::the_machine().input_taps)
    if (auto* recorder = dynamic_cast<frontend::Recorder*>(tap)) return recorder;
  return nullptr;
}
}  // namespace

// The page's records tables, for its records button: asked for once the
// game's first frame is up, which making them would delay.
extern "C" EMSCRIPTEN_KEEPALIVE void torva_records_tables() { PageRecords().show_tables(); }

int main(int argc, char** argv) {
  frontend::web::state_json = frontend::state_json;
  frontend::web::recording_tail = [](uint64_t tick, bool journal) {
    frontend::Recorder* r = the_recorder();
    return r == nullptr ? std::string() : journal ? r->journal_tail(tick) : r->so_far_tail(tick);
  };
  host::run_hooks.recorded = [] { js_recorded(); };
  host::run_hooks.live = [] { js_live(); };
  host::run_hooks.refused = [](const std::string& why) { js_refused(why.c_str()); };
  host::make_records_store = []() -> std::unique_ptr<host::RecordsStore> { return std::make_unique<PageRecords>(); };
  torva_load_font();  // when the page has the whole font already
  const int status = host::run_program(argc, argv);
  emscripten_force_exit(status);
  return status;
}
