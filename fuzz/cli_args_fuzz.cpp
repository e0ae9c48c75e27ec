// The terminal's argument parsers over any command line: words split at NUL bytes, the first
// byte choosing the command. Nothing runs: only the parsers see the words.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "fuzz_support.h"

namespace {

using tavrel::cli::Mac;

std::string Dotted(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." + std::to_string(a >> 8 & 0xFF) + "." +
         std::to_string(a & 0xFF);
}

// The sizes are compared first because std::equal reads as many characters from b as a holds. The
// casts matter too: toupper is undefined for a negative char, and fuzzed bytes reach 0xFF.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// What each parser accepts must be what it claims to take, and a refusal must say why.
void CheckValueParsers(const std::string& word) {
  if (const auto address = tavrel::cli::ParseDotted(word)) {
    FUZZ_CHECK(word.size() <= 15);
    // Compares values, not text, so a word spelled differently from Dotted's output can still
    // pass.
    FUZZ_CHECK(tavrel::cli::ParseDotted(Dotted(*address)) == address);
  }
  if (const auto mac = tavrel::cli::ParseMac(word)) {
    // Six pairs of digits, five separators and the terminating NUL make 18.
    char text[18];
    // Taken from the word itself and printed in all five places, so an accepted word that mixes
    // separators fails the comparison below.
    const char separator = word[2];
    std::snprintf(text, sizeof text, "%02X%c%02X%c%02X%c%02X%c%02X%c%02X", (*mac)[0], separator, (*mac)[1], separator,
                  (*mac)[2], separator, (*mac)[3], separator, (*mac)[4], separator, (*mac)[5]);
    FUZZ_CHECK(SameIgnoringCase(text, word));
  }
  if (const auto coms = tavrel::cli::ParseComList(word)) {
    // One entry per comma-separated item: "3,4,7" has two commas and must give three numbers, so a
    // dropped or merged item shows.
    FUZZ_CHECK(coms->size() == static_cast<std::size_t>(std::count(word.begin(), word.end(), ',')) + 1);
    for (const int com : *coms) FUZZ_CHECK(com >= 1 && com <= 254);
  }
}

bool Has(const std::vector<std::string>& words, const char* word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Checks both directions: a refusal must write to err, and an accepted line must leave it empty.
// This relies on err being fresh for each input.
template <typename Parsed>
void CheckOutcome(const Parsed& parsed, const std::ostringstream& err) {
  FUZZ_CHECK(parsed.has_value() == err.str().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Gives 0 to 5; 3 has no case of its own and lands in default.
  const int command = data[0] % 6;
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 1; i < size; ++i) {
    // Adjacent NULs yield empty words: after the command byte, the bytes 61 00 00 62 become "a",
    // "" and "b".
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  // The last word needs no NUL after it, so the list is never empty: a one-byte input gives a
  // single empty word.
  words.push_back(word);
  // Runs whatever the command is, so the value parsers are reached even when the whole line would
  // be refused.
  for (const std::string& w : words) CheckValueParsers(w);

  std::ostringstream err;
  switch (command) {
    case 0: {
      const auto parsed = tavrel::cli::ParseSearchArgs(words, err);
      CheckOutcome(parsed, err);
      if (parsed) {
        FUZZ_CHECK(parsed->range.has_value() != Has(words, "--all"));
        FUZZ_CHECK(parsed->waitMs >= 0);
        // One direction only: json may not be set without the word.
        FUZZ_CHECK(!parsed->json || Has(words, "--json"));
      }
      break;
    }
    case 1: {
      const auto parsed = tavrel::cli::ParseListenArgs(words, err);
      CheckOutcome(parsed, err);
      if (parsed && parsed->seconds) FUZZ_CHECK(*parsed->seconds >= 0);
      break;
    }
    case 2: {
      const auto parsed = tavrel::cli::ParseVcomArgs(words, err);
      CheckOutcome(parsed, err);
      if (parsed) {
        FUZZ_CHECK(parsed->address != 0 && parsed->address != 0xFFFFFFFFu);
        FUZZ_CHECK(!parsed->coms || parsed->coms->size() <= 8);
        // The file must be one of the words unchanged; c_str() loses nothing, since words cannot
        // contain NUL.
        FUZZ_CHECK(Has(words, parsed->file.c_str()));
      }
      break;
    }
    case 4: {
      const auto parsed = tavrel::cli::ParseBackupArgs(words, err);
      CheckOutcome(parsed, err);
      if (parsed) {
        const auto& t = parsed->targets;
        // Exactly one way of naming targets may be used; addresses together with all would add up
        // to 2.
        FUZZ_CHECK((t.addresses.empty() ? 0 : 1) + (t.range ? 1 : 0) + (t.all ? 1 : 0) == 1);
        FUZZ_CHECK(!parsed->jobs || (*parsed->jobs >= 1 && *parsed->jobs <= tavrel::cli::kMaxJobs));
      }
      break;
    }
    case 5: {
      const auto parsed = tavrel::cli::ParseRestoreArgs(words, err);
      CheckOutcome(parsed, err);
      if (parsed) FUZZ_CHECK(parsed->passwordStdin == Has(words, "--password-stdin"));
      break;
    }
    // Reached only by remainder 3, for example a first byte of 9.
    default: {
      const auto parsed = tavrel::cli::ParseWriteArgs(words, err);
      CheckOutcome(parsed, err);
      if (parsed) {
        FUZZ_CHECK(!parsed->addresses.empty() && parsed->file.has_value());
        // One file on several devices only when each keeps its own address, and never one MAC.
        FUZZ_CHECK(parsed->addresses.size() == 1 || (parsed->keepAddress && !parsed->mac));
        FUZZ_CHECK(parsed->mac.has_value() == Has(words, "--mac"));
        FUZZ_CHECK(parsed->dryRun == Has(words, "--dry-run"));
      }
      break;
    }
  }
  return 0;
}
