// Keeping the player's records: what play shows of a game gathered as it
// goes, and the records kept where the front-end keeps them (natively a
// file of the state folder; the page its own storage).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/records.h"
#include "host/small_file.h"
#include "machine/machine.h"
#include "state/play_events.h"

namespace host {

// Gathers the facts of the game being played; the clock it reads without
// side effects, so the game's time is untouched.
class RecordsWatch : public torva::PlayEvents {
 public:
  explicit RecordsWatch(const machine::Machine& m) : machine_(m) {}
  void round_started() override;
  void turn_confirmed() override;
  void clock_restarting() override;
  void round_ended(torva::RoundEnd how) override;
  // The game so far; none for training or before a round was played.
  std::optional<records::Game> game() const;

 private:
  const machine::Machine& machine_;
  bool training_ = false;
  bool started_ = false;
  records::Game game_;
  records::Round round_;
  uint16_t clock_from_ = 0;
};

// Where a front-end keeps the records' text.
class RecordsStore {
 public:
  virtual ~RecordsStore() = default;
  // Named in what is said of it.
  virtual std::string where() const = 0;
  virtual frontend::ReadResult load(std::string* text, std::string* why) = 0;
  // The damaged records put aside, never deleted: false with *why when they
  // cannot be; *as says where they went.
  virtual bool keep_aside(std::string* as, std::string* why) = 0;
  virtual bool save(const std::string& text, std::string* why) = 0;
  // The lines that say what happened (records broken, a damaged store).
  virtual void tell(const std::vector<std::string>& lines) = 0;
};

// $XDG_STATE_HOME/torva/records, else ~/.local/state/torva/records; empty
// when neither names a folder.
std::string records_path();

// The records file at path (made, with its folders, when first written);
// what is said goes to standard error.
std::unique_ptr<RecordsStore> records_file(const std::string& path);

// The store of this program: the file unless an entry (the page) put its own.
extern std::unique_ptr<RecordsStore> (*make_records_store)();

// Counts a finished game in the store and tells what it broke (lang: the
// language of the lines). A damaged store is put aside and a new one begun;
// one that cannot be read otherwise is left alone and said. false when
// the game could not be counted; a store with nowhere to keep them (no
// HOME) keeps none and says nothing.
bool keep_game(RecordsStore& store, const records::Game& game, const std::string& lang);

// The tables of the store, for --records; false with *why when it cannot
// be read or is damaged.
bool records_tables(RecordsStore& store, const std::string& lang, std::string* out, std::string* why);

}  // namespace host
