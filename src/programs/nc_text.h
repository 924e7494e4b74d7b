// The words of NC programs as the readers take them apart: numbers as
// controls write them, words of letters, the parameters not evaluated, a
// Heidenhain line past its block number. What the ISO and Heidenhain
// readers share, and what a writer of the same dialects will.
#pragma once

#include <cstddef>
#include <string_view>

#include "programs/nc_reader.h"

bool is_letter(char c);

bool is_digit(char c);

char upper(char c);

bool is_space(char c);

// Without a UTF-8 byte-order mark at its start, as an editor may leave on
// a program's first line.
std::string_view past_bom(std::string_view s);

// A parameter or an expression where a word's number should be, which the
// reader does not evaluate: what kind, or null.
const char *unevaluated(std::string_view s, std::size_t at);

// A number as NC programs write it: "-12.5", "30.", "+10", ".5"; at `at`,
// which moves past it. False when none is there or it is not finite.
bool read_nc_number(std::string_view s, std::size_t &at, double &value);

// A word of letters from `at`, in upper case, at most 15 kept.
std::string_view letters_at(std::string_view s, std::size_t &at, char (&room)[16]);

// G codes compared in tenths: G43.4 is 434.
long tenths(double g);

// The text of a Heidenhain line past its block number.
std::string_view past_block_number(std::string_view s);

bool begins_pgm(std::string_view s);

// The unit a BEGIN PGM line ends with; false when it names none.
bool pgm_unit(std::string_view s, bool &inch);

// Past an ISO comment "( ... )" that starts at `at`; false when it is never
// closed, which ends the line.
bool past_comment(std::string_view s, std::size_t &at);

// Past spaces and comments "( ... )" to where an ISO line's next word
// starts; false at the line's end, at a ';' comment or at a comment never
// closed, which end the line.
bool next_iso_word(std::string_view s, std::size_t &at);

// The G20 or G21 of an ISO line outside its comments; 0 for none.
int iso_unit(std::string_view s);

// A fault block: counted as a block of the mode in force.
void fault(nc_words &w, char (&text)[96], const char *format, ...);

// A Heidenhain word's number: all that follows its letters; false, the
// fault set, when it is none.
bool word_number(std::string_view word, std::string_view rest, double &value, nc_words &w, char (&text)[96]);
