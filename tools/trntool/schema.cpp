/*
 * Builds, as one Json value, the JSON Schema of a tournament description out of small builders
 * that each return a subschema. TextPattern makes a character class of the characters cp1251
 * holds, and Text uses it for text fields. Seat, Rounds, Wallpaper, Pictures and Terms shape their
 * parts. DescriptionSchema joins them into the top-level properties and adds a rule that ties
 * countOnly to roundTotal and rounds.
 */
#include "tools/trntool/schema.h"

#include <cstdio>
#include <string>

#include "platform/cp1251.h"
#include "platform/pictures.h"

namespace kordalia::trntool {
namespace {

std::string Escaped(char32_t cp) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(cp));
    return text;
}

// A text made only of characters that code page 1251 holds, as pack converts
// it; Except names one ASCII character that may not appear either.
std::string TextPattern(char except = 0) {
    const char32_t cut = static_cast<unsigned char>(except);
    std::string set = except ? Escaped(0) + "-" + Escaped(cut - 1) + Escaped(cut + 1) + "-" + Escaped(0x7F)
                             : Escaped(0) + "-" + Escaped(0x7F);
    // Bytes 0x80 to 0xBF map to scattered characters and are added one by one. Bytes 0xC0 to 0xFF
    // map to the contiguous Cyrillic block U+0410 to U+044F, which is added as one range.
    for (int byte = 0x80; byte < 0xC0; ++byte) set += Escaped(Cp1251ToUnicode(static_cast<unsigned char>(byte)));
    set += Escaped(0x0410) + "-" + Escaped(0x044F);
    // Anchored at both ends with *, so an empty text also matches.
    return "^[" + set + "]*$";
}

Json Text(const char* description) {
    return {{"type", "string"}, {"pattern", TextPattern()}, {"description", description}};
}

// Exactly that many hex digits in either case; for example, Hex(72) is 36 bytes.
Json Hex(int digits, const char* description) {
    return {{"type", "string"}, {"pattern", "^[0-9a-fA-F]{" + std::to_string(digits) + "}$"},
            {"description", description}};
}

Json Integer(long long min, long long max, const char* description) {
    return {{"type", "integer"}, {"minimum", min}, {"maximum", max}, {"description", description}};
}

// Card names separated by blanks, at most Most of them; pack also refuses a
// card named twice.
Json CardList(int most, const char* description) {
    // A suit letter followed by a rank, where "10" is the only two-character rank.
    const std::string card = "(?:[scdh](?:7|8|9|10|J|Q|K|A))";
    // Zero to most cards separated by blanks or tabs, with blanks also allowed at both ends. With
    // most 2, "sA h10" matches and "sA h10 c7" does not. A card named twice still matches.
    return {{"type", "string"},
            {"pattern", "^[ \\t]*(?:" + card + "(?:[ \\t]+" + card + "){0," + std::to_string(most - 1) + "})?[ \\t]*$"},
            {"description", description}};
}

Json Seat() {
    // prefixItems together with minItems 4 and items false make exactly four strings, in pile
    // order.
    Json fixed = {{"type", "array"},
                  {"description",
                   "the cards each pile starts from: hand 0, hand 1, hand 2, the talon; cards not fixed are dealt anew "
                   "at every play"},
                  {"prefixItems",
                   {CardList(10, "hand 0: at most 10 cards"), CardList(10, "hand 1: at most 10 cards"),
                    CardList(10, "hand 2: at most 10 cards"), CardList(2, "the talon: at most 2 cards")}},
                  {"minItems", 4},
                  {"items", false}};
    return {{"type", "object"},
            {"description", "one seat's deal of the round (seats E, S, W in this order)"},
            {"properties",
             {{"style", Integer(0, 255,
                                "deal style: 0 to 4 (biases -0.5, 0, -0.3, 0.6, 0.9), 5 a style drawn at every play; "
                                "a style above 5 acts as style mod 5")},
              {"reserved", Hex(6, "three bytes carried unchanged")},
              {"fixed", fixed},
              {"deal", Integer(0, 0x7FFFFFFF,
                               "a deal number, as 'trntool deal N' shows it: its 32 cards, dealt from \"fixed\", "
                               "are stored as the fixed piles, so the round is the same at every play")}}},
            {"additionalProperties", false}};
}

Json Rounds() {
    // Exactly three seats in every round.
    Json seats = {{"type", "array"}, {"items", Seat()}, {"minItems", 3}, {"maxItems", 3}};
    Json round = {{"type", "object"},
                  {"properties", {{"seats", seats}}},
                  {"required", {"seats"}},
                  {"additionalProperties", false}};
    return {{"type", "array"}, {"items", round}, {"description", "the rounds, in order"}};
}

Json Wallpaper() {
    // A name or a raw byte value 0 to 255.
    Json stretch = {{"description", "none: once at its size; stretch: over the window; wall: tiled"},
                    {"anyOf",
                     {{{"enum", {"none", "stretch", "wall"}}}, {{"type", "integer"}, {"minimum", 0}, {"maximum", 255}}}}};
    Json word = {{"type", "string"},
                 {"pattern", "^0[xX][0-9a-fA-F]{1,8}$"},
                 {"description", "the whole wallpaper word, for bits that have no key"}};
    // When "word" is present it must be the only property, since it gives the whole word at once.
    return {{"type", "object"},
            {"description", "how slot 8 fills the installer's full-screen window"},
            {"properties",
             {{"stretch", stretch},
              {"center", {{"type", "boolean"}, {"description", "a picture shown once is centred"}}},
              {"shift", Integer(0, 65535, "tiled: each row (or column) of tiles is staggered by this percentage of a tile")},
              {"vertical", {{"type", "boolean"}, {"description", "the shift staggers columns instead of rows"}}},
              {"word", word}}},
            {"additionalProperties", false},
            {"if", {{"required", {"word"}}}},
            {"then", {{"maxProperties", 1}}}};
}

// Matches an array element whose slot equals the given one.
Json SlotIs(int slot) {
    return {{"type", "object"}, {"properties", {{"slot", {{"const", slot}}}}}, {"required", {"slot"}}};
}

Json KindNames() {
    Json names = Json::array();
    for (const PictureKindInfo& kind : PictureKinds()) names.push_back(kind.name);
    return names;
}

Json Pictures() {
    Json picture = {{"type", "object"},
                    {"properties",
                     {{"slot", Integer(0, 11, "8: the wallpaper; 11 and 10: the dialog's pictures (200 x 34, 100 x 100)")},
                      {"kind", {{"enum", KindNames()}}},
                      {"file", {{"type", "string"}, {"minLength", 1}, {"description", "relative to the description's folder"}}},
                      {"size", {{"type", "integer"}, {"minimum", 0}, {"description", "written by dump; ignored"}}},
                      {"sha256", Hex(64, "written by dump; ignored")}}},
                    {"required", {"slot", "kind", "file"}},
                    {"additionalProperties", false}};
    // For each slot 0 to 11, at most one picture; minContains 0 lets a slot be absent.
    Json rules = Json::array();
    for (int slot = 0; slot < 12; ++slot)
        rules.push_back({{"contains", SlotIs(slot)}, {"minContains", 0}, {"maxContains", 1}});
    // Slots 0 to 3 are filled from slot 0 upward.
    for (int slot = 1; slot < 4; ++slot)
        rules.push_back({{"if", {{"contains", SlotIs(slot)}}}, {"then", {{"contains", SlotIs(slot - 1)}}}});
    // Together the rules refuse, for example, pictures in slots 0 and 2: slot 2 requires slot 1.
    // They allow slots 0, 1 and 8, since slots above 3 are not chained.
    return {{"type", "array"}, {"items", picture}, {"allOf", rules}};
}

Json Terms() {
    Json file = {{"type", "object"},
                 {"properties",
                  {{"file", {{"type", "string"},
                             {"minLength", 1},
                             {"description", "RTF, or plain text in UTF-8, UTF-16 with a byte-order mark, or cp1251"}}},
                   {"size", {{"type", "integer"}, {"minimum", 0}}},
                   {"sha256", Hex(64, "written by dump; ignored")}}},
                 {"required", {"file"}},
                 {"additionalProperties", false}};
    // Either a terms object or null.
    return {{"description", "the terms the player accepts before installing; null: none"},
            {"anyOf", {file, {{"type", "null"}}}}};
}

// A whole number 0 to 65535 without leading zeros.
std::string VersionPart() {
    // Each alternative covers one band, so that the union is exactly 0 to 65535: 0; 1-9999;
    // 10000-59999; 60000-64999; 65000-65499; 65500-65529; 65530-65535.
    return "(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])";
}

}  // namespace

Json DescriptionSchema() {
    // The name uses the same character set as other texts but without '|'.
    Json name = Text("shown in the installer's dialog; the installation is recorded under it");
    name["pattern"] = TextPattern('|');
    Json properties = {
        {"$schema", {{"type", "string"}}},
        {"formatVersion", {{"enum", {"1.0", "1.1"}}, {"description", "the tournament file's format, written by dump; ignored"}}},
        {"version",
         {{"description",
           "the release's version, A.B.C.D, each 0 to 65535 (by default 1.0.0.0); \"1.0\" and \"1.1\", which dump "
           "wrote before \"formatVersion\", are ignored"},
          {"anyOf",
           {{{"type", "string"}, {"pattern", "^" + VersionPart() + "(\\." + VersionPart() + "){3}$"}},
            {{"enum", {"1.0", "1.1"}}}}}}},
        {"icon",
         {{"type", "string"},
          {"minLength", 1},
          {"description", "the release's icon: an .ico file, relative to the description's folder"}}},
        {"name", name},
        {"info", Text("carried in the file; neither the installer nor the game shows it")},
        {"extra", {{"type", "array"}, {"items", Text("carried in the file unchanged")}, {"minItems", 2}, {"maxItems", 2}}},
        {"lines", {{"type", "array"}, {"items", Text("a line of the banner")}, {"description", "the banner's running lines"}}},
        {"settings", Hex(72, "the 36-byte settings block")},
        {"inOrder", {{"type", "boolean"}, {"description", "true: each seat gets the rounds in order; false: at random"}}},
        {"countOnly", {{"type", "boolean"}, {"description", "the file stores only how many rounds there are"}}},
        {"roundTotal", Integer(0, 0x7FFFFFFF, "the number of rounds of a count-only tournament")},
        {"rounds", Rounds()},
        {"wallpaper", Wallpaper()},
        {"pictures", Pictures()},
        {"terms", Terms()},
    };
    // With countOnly true, roundTotal is required and rounds must be empty. Otherwise roundTotal
    // must be absent, including when countOnly is missing, because the if then fails on
    // "required".
    Json countOnly = {{"properties", {{"countOnly", {{"const", true}}}}}, {"required", {"countOnly"}}};
    return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
            {"title", "Kordalia tournament description"},
            {"description", "What 'trntool pack' reads; see docs/tournament-format.md"},
            {"type", "object"},
            {"properties", properties},
            {"additionalProperties", false},
            {"allOf",
             {{{"if", countOnly},
               {"then", {{"required", {"roundTotal"}}, {"properties", {{"rounds", {{"maxItems", 0}}}}}}},
               {"else", {{"not", {{"required", {"roundTotal"}}}}}}}}}};
}

}  // namespace kordalia::trntool
