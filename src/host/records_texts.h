// The words of the records' tables and lines, in each language. The
// Japanese ones are in Shift-JIS like the game's texts, and go out through
// the same conversion as the farewell line.
#pragma once

namespace records {

struct RecordWords {
  const char* heading;          // %s: where they are kept, or nothing
  const char* none_yet;
  const char* table_title[5];   // by Table
  const char* table_short[5];
  const char* summary;          // games, ALL CLEARs, the furthest stage
  const char* column[4];        // stage, fewest turns, least time, best lost
  const char* stage;            // %d: a stage's number
  const char* seconds;          // %lld.%02lld
  const char* points;           // %lld
  const char* none;             // no record
  const char* new_record;       // %s: the table's short name
  const char* fewest_turns;     // %d stage, %lld turns
  const char* least_time;       // %d stage, %s time
  const char* best_lost;        // %d stage, %s points
  const char* furthest;         // %s stage
  const char* all_clear;
  const char* was;              // %s: the old value
  const char* first;
};

extern const RecordWords RECORD_WORDS_EN;
extern const RecordWords RECORD_WORDS_JA;  // Shift-JIS

}  // namespace records
