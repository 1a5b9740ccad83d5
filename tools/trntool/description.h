// The readable description of a tournament file: JSON in UTF-8 whose texts
// become the file's cp1251 texts and back, without loss. pack turns a
// description into a tournament; dump turns a tournament into a description
// that packs to the same bytes.
//
// Keys (all optional; a missing key means empty, zero or none):
//   name, info                    texts (the name cannot hold "|": readers cut it there)
//   extra                         two texts
//   lines                         banner lines
//   settings                      the 36-byte settings block as 72 hex digits
//   inOrder                       the round-order bit (byte 3, bit 20 hex), applied over settings
//   countOnly, roundTotal         a tournament that stores only how many rounds it has
//   rounds                        [{"seats": [3 x {"style": 0-255, "reserved": "6 hex digits",
//                                   "fixed": [4 card lists: hand 0, hand 1, hand 2, talon],
//                                   "deal": 0-2147483647}]}]; "deal" stores that deal's 32 cards,
//                                   dealt from "fixed", as the fixed piles (dump shows the piles)
//   wallpaper                     {"stretch": "none"|"stretch"|"wall"|0-255, "center": bool,
//                                  "shift": 0-65535, "vertical": bool} or {"word": "0x..."}
//   pictures                      [{"slot": 0-11, "kind": "bitmap"|"icon"|"gif"|"jpeg", "file": path}]
//   terms                         {"file": path} or null: RTF, or plain text in UTF-8, UTF-16 or cp1251
//   $schema                       ignored: it lets an editor find the schema
// dump adds "version" and, for pictures and terms, "size" and "sha256"; pack
// accepts and ignores them. File paths are relative to the description's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/trntool/json_text.h"
#include "tournament/tournament.h"

namespace kordalia::trntool {

// What a description may mean otherwise than its author thinks, one line each:
// a round left to chance, a style above 5, a picture far larger than where it
// is shown, a wallpaper that the dialog hides.
using Warnings = std::vector<std::string>;

// Fills an empty tournament from a description; picture and terms files are
// read relative to BaseFolder. Raises Exception naming the place at fault in
// the game and in the JSON, as in "round 2, seat E (rounds[1].seats[0]): hand
// 0 has 11 fixed cards (at most 10)". Appends its warnings to Warnings when given.
// AsStored takes piles that cannot be dealt as written (a file made elsewhere,
// dumped and packed again) with a warning instead of refusing them.
void FillTournament(TTournament& tournament, const Json& description, const std::filesystem::path& baseFolder,
                    Warnings* warnings = nullptr, bool asStored = false);

// Reads a description file and returns the bytes of the tournament file it
// describes, with its warnings. Raises Exception "FILE: problem".
std::vector<std::uint8_t> PackDescriptionFile(const std::filesystem::path& descriptionFile, Warnings& warnings,
                                              bool asStored);
std::vector<std::uint8_t> PackDescriptionFile(const std::filesystem::path& descriptionFile);

// A file that dump --extract writes beside tournament.json.
struct ExtractedFile {
    std::string name;  // plain file name, relative to the extract folder
    std::vector<std::uint8_t> bytes;
};

struct TournamentDump {
    Json description;
    std::vector<ExtractedFile> files;  // only when extracting
};

// Describes a fully loaded tournament. With Extract, each picture and the
// terms also get a "file" entry and their bytes come along in files.
TournamentDump DescribeTournament(const TTournament& tournament, bool extract);

// Loads a tournament file, or the tournament of a release, in full mode and
// describes it. Raises Exception "FILE: not a readable tournament file: why"
// when it does not load.
TournamentDump DumpTournamentFile(const std::filesystem::path& tournamentFile, bool extract);

// Loads a tournament in full from a description (a file name ending in
// ".json", packed in memory as pack packs it, its warnings left unsaid), a
// tournament file or a release. Raises Exception "FILE: why" when it cannot.
void LoadTournamentFile(TTournament& tournament, const std::filesystem::path& file);

}  // namespace kordalia::trntool
