// trntool sheets: what the deal sheets hold, as HTML and as JSON, on the
// sample tournament and on small fixtures (hostile texts, a count-only
// tournament, piles the dealer cannot take as written); the terms' title.
// How a browser lays the pages out is sheets_browser_test's affair.
#include <map>

#include "tests/support/synthetic_pe.h"
#include "tools/trntool/json_text.h"
#include "tools/trntool/sheets.h"
#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Runs trntool's sheets command on the sample tournament and on small fixtures, and checks the
// HTML and JSON it writes. The helpers turn the HTML into plain text that is easy to compare.
// DiagramPart finds a deal's diagram by its id and cuts from a given opening tag. HandText splits
// a hand into one line per suit, and Plain drops tags and wraps each card dealt anew in
// parentheses. The JSON is checked against the seat records that dump prints, and against what
// trntool deal returns for each seat's sample number and stored fixed piles.
std::string Text(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = Bytes(path);
    return {bytes.begin(), bytes.end()};
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Counts matches that do not overlap: each search resumes after the whole match, so "aa" is
    // found twice in "aaaa", not three times.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Markup as text: "(X)" for a card dealt anew, tags dropped, the suit
// symbols without their text-presentation selector.
std::string Plain(const std::string& html) {
    // The opening tag of a card dealt anew: it becomes "(" and its matching close becomes ")", so
    // <span class="d">9</span> reads "(9)".
    const std::string dealt = "<span class=\"d\">";
    const std::string selector = "\xEF\xB8\x8E";
    std::string out;
    // Only the first </span> after a dealt opening closes the parentheses; every other tag,
    // closing ones included, is dropped without a trace.
    bool inDealt = false;
    for (std::size_t i = 0; i < html.size();) {
        if (html.compare(i, dealt.size(), dealt) == 0) {
            out += '(';
            inDealt = true;
            i += dealt.size();
        } else if (html[i] == '<') {
            if (inDealt && html.compare(i, 7, "</span>") == 0) {
                out += ')';
                inDealt = false;
            }
            // Any other tag is skipped through its closing '>', keeping none of its attributes.
            i = html.find('>', i) + 1;
        } else if (html.compare(i, selector.size(), selector) == 0) {
            i += selector.size();
        } else {
            // Other bytes are copied one by one, so multi-byte UTF-8 such as the suit symbols and
            // the dash passes through whole.
            out += html[i++];
        }
    }
    return out;
}

// The part of a diagram's markup from Opening to the end of its element.
std::string DiagramPart(const std::string& html, const std::string& deal, const std::string& opening) {
    const std::size_t diagram = html.find("id=\"deal-" + deal + "\"");
    // A missing deal returns a message in place of markup, so the EXPECT_EQ that compares it fails
    // and shows which deal was absent.
    if (diagram == std::string::npos) return "no diagram " + deal;
    const std::size_t start = html.find(opening, diagram);
    // The part stops at the first "</div></div>" after the opening, where the hand's last inner
    // div and the hand itself close.
    return html.substr(start, html.find("</div></div>", start) - start);
}

// A hand of a diagram as text, a suit per line: "♠ A K (9)".
std::string HandText(const std::string& html, const std::string& deal, int pile) {
    // The pile number picks the hand's class, for example "hand p0" for pile 0.
    const std::string hand = DiagramPart(html, deal, "<div class=\"hand p" + std::to_string(pile) + "\">");
    std::string lines;
    // Each suit block in turn; searching from at + 1 moves past the block just read.
    for (std::size_t at = hand.find("<div class=\"suit\">"); at != std::string::npos;
         at = hand.find("<div class=\"suit\">", at + 1)) {
        // A suit block is taken up to its first </div>, so this relies on no div being nested
        // inside a suit.
        const std::size_t end = hand.find("</div>", at);
        if (!lines.empty()) lines += '\n';
        lines += Plain(hand.substr(at, end - at));
    }
    return lines;
}

std::string TalonText(const std::string& html, const std::string& deal) {
    // A talon has no spaces between its cards, so it reads as "♥Q♥10", or "♥A♥(8)" when one card
    // is dealt anew.
    return Plain(DiagramPart(html, deal, "<div class=\"talon\">"));
}

class Sheets : public TrntoolTest {
protected:
    std::string MakeSheets(const fs::path& input, bool json = false) {
        // Each format always writes to the same temporary name, so a second call overwrites the
        // first; the returned text is read at once.
        const fs::path out = Temp(json ? "sheets.json" : "sheets.html");
        std::vector<std::string> args = {"sheets", Utf8(input), "-o", Utf8(out)};
        if (json) args.push_back("--json");
        const ToolRun run = RunTrntool(args);
        EXPECT_EQ(run.status, kExitDone) << run.err;
        // Success alone is not enough: the command must also print no warning.
        EXPECT_EQ(run.err, "");
        return Text(out);
    }
};

TEST_F(Sheets, SampleHasTheTitlePageThenAPagePerRoundWithADiagramPerSeat) {
    const ToolRun run = RunTrntool({"sheets", Utf8(Example("tournament.json")), "-o", Utf8(Temp("кубок.html"))});
    // The Cyrillic output name checks that a non-ASCII path comes back unchanged in the "wrote"
    // line; 7 pages are the title plus 6 rounds.
    EXPECT_EQ(run.out, "wrote " + Utf8(Temp("кубок.html")) + " (6 rounds, 7 pages)\n");
    const std::string html = Text(Temp("кубок.html"));
    EXPECT_THAT(html, StartsWith("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">"));
    EXPECT_THAT(html, HasSubstr("<h1 class=\"clamp\">Кубок Кордалии 2026</h1>"));
    EXPECT_THAT(html, HasSubstr("Terms: <q>Условия проведения турнира</q>"));
    EXPECT_THAT(html, HasSubstr("6 rounds, which every seat plays in their order."));
    EXPECT_THAT(html, HasSubstr("@page { size: A4; margin: 12mm; }"));
    EXPECT_THAT(html, HasSubstr("break-after: page;"));
    EXPECT_EQ(Count(html, "<section class=\"page"), 7u);
    // 18 diagrams: one for each of the three seats E, S and W in each of the 6 rounds.
    EXPECT_EQ(Count(html, "<article class=\"diagram\""), 18u);
    for (int round = 1; round <= 6; ++round)
        for (const char* seat : {"E", "S", "W"})
            EXPECT_THAT(html, HasSubstr("<span class=\"deal\">" + std::to_string(round) + "-" + seat + "</span>"));
    EXPECT_THAT(html, HasSubstr("<span class=\"sym black\" title=\"spades\">♠"));
    EXPECT_THAT(html, HasSubstr("<span class=\"sym black\" title=\"clubs\">♣"));
    EXPECT_THAT(html, HasSubstr("<span class=\"sym red\" title=\"diamonds\">♦"));
    EXPECT_THAT(html, HasSubstr("<span class=\"sym red\" title=\"hearts\">♥"));
    EXPECT_THAT(html, HasSubstr(".red { color: #c8102e; }"));
    // Self-contained: nothing is fetched from elsewhere and nothing runs.
    for (const char* outside : {"<script", "<link", "src=", "href=", "url(", "@import", "<iframe"})
        EXPECT_THAT(html, Not(HasSubstr(outside))) << outside;
}

TEST_F(Sheets, DiagramsShowEachHandBySuitFromTheAceDownWithFixedCardsApart) {
    const std::string html = MakeSheets(Example("tournament.json"));
    const struct {
        const char* deal;
        int pile;
        const char* text;
    } hands[] = {
        // Pinned: deal 0, every card fixed.
        {"1-E", 0, "♠ Q 10 8\n♣ Q 10\n♦ K 10 9\n♥ 9 8"},
        {"1-E", 1, "♠ K J 9\n♣ A K 9\n♦ Q 8\n♥ A K"},
        {"1-E", 2, "♠ A 7\n♣ J 8 7\n♦ A J 7\n♥ J 7"},
        // The top spades fixed in hand 0, the rest from the sample deal.
        {"3-E", 0, "♠ A K Q J (10) (9) (8) (7)\n♣ —\n♦ (K)\n♥ (K)"},
        // Nothing fixed.
        {"2-S", 1, "♠ —\n♣ (K) (10) (9) (8)\n♦ —\n♥ (A) (K) (Q) (J) (9) (8)"},
    };
    // Each hand is compared line by line after Plain, so ranks run from the ace down and fixed
    // cards are the ones without parentheses.
    for (const auto& h : hands) EXPECT_EQ(HandText(html, h.deal, h.pile), h.text) << h.deal << " hand " << h.pile;
    EXPECT_EQ(TalonText(html, "1-E"), "♥Q♥10");
    EXPECT_EQ(TalonText(html, "4-E"), "♥A♥(8)");
    EXPECT_THAT(html, HasSubstr("All 32 cards fixed: the same deal at every play."));
    EXPECT_THAT(html, HasSubstr("style 4 · bias 0.9: very long suits, many voids"));
    EXPECT_THAT(html, HasSubstr("style 0 · bias −0.5: the most even (no card is left to it here)"));
    EXPECT_THAT(html, HasSubstr("style 5 · one of styles 0 to 4, drawn anew at every play"));
    // 28 is 32 minus the four spades fixed in hand 0 of deal 3-E, and 84817429 is the sample that
    // the JSON test pins for 3-E.
    EXPECT_THAT(html, HasSubstr("28 cards dealt anew at every play; in grey as sample deal 84817429 (style 4) deals "
                                "them: <code><span class=\"cmd\">trntool deal 84817429</span> <span class=\"cmd\">--fixed</span> "
                                "&quot;sJ sQ sK sA|||&quot;</code>"));
}

// The seat records as the file holds them, from dump: the truth the sheets are checked against.
Json DumpedSeats(const fs::path& trn) {
    // The "rounds" array of dump's JSON output; parsing throws if dump printed anything that is
    // not JSON.
    const ToolRun dump = RunTrntool({"dump", Utf8(trn)});
    EXPECT_EQ(dump.status, kExitDone) << dump.err;
    return Json::parse(dump.out)["rounds"];
}

TEST_F(Sheets, JsonHoldsTheSameDealsAndTheirSamplesAreWhatTrntoolDealGives) {
    const Json sheets = Json::parse(MakeSheets(Example("tournament.json"), true));
    EXPECT_EQ(sheets["name"], "Кубок Кордалии 2026");
    EXPECT_EQ(sheets["termsTitle"], "Условия проведения турнира");
    EXPECT_EQ(sheets["inOrder"], true);
    EXPECT_EQ(sheets["countOnly"], false);
    // The description is packed first, so the sheets made from the JSON description are checked
    // against the stored file.
    const Json stored = DumpedSeats(PackFixture(Example("tournament.json"), "cup.trn"));
    ASSERT_EQ(sheets["rounds"].size(), stored.size());

    // Golden: the samples must not drift, or printed sheets would no longer match.
    const std::map<std::string, std::uint32_t> samples = {
        {"2-E", 331695408}, {"2-S", 1184242479}, {"2-W", 1072509528}, {"3-E", 84817429},  {"3-S", 705508254},
        {"3-W", 934268909}, {"4-E", 380504862},  {"4-S", 1285796320}, {"4-W", 1235736258}, {"5-E", 115194545},
        {"5-S", 673288292}, {"5-W", 997167143},  {"6-E", 538861011},  {"6-S", 27581003},   {"6-W", 973321870},
    };
    for (std::size_t r = 0; r < stored.size(); ++r) {
        for (std::size_t s = 0; s < 3; ++s) {
            const Json& seat = sheets["rounds"][r]["seats"][s];
            const Json& record = stored[r]["seats"][s];
            // "ESW"[s] gives the seat letter for index s, so the names run 1-E, 1-S, 1-W, 2-E and
            // so on.
            const std::string name = std::to_string(r + 1) + "-" + "ESW"[s];
            SCOPED_TRACE(name);
            EXPECT_EQ(seat["name"], name);
            EXPECT_EQ(seat["seat"], std::string(1, "ESW"[s]));
            EXPECT_EQ(seat["style"], record["style"]);
            std::vector<std::string> piles, fixed;
            std::size_t fixedCount = 0;
            // For each pile, two space-separated lists in the sheet's order: every card, and only
            // the fixed ones. fixedCount adds up the fixed cards over all piles, talon included.
            for (const Json& pile : seat["piles"]) {
                std::string all, sure;
                const auto append = [](std::string& list, const Json& card) {
                    if (!list.empty()) list += ' ';
                    list += card["card"].get<std::string>();
                };
                for (const Json& card : pile["cards"]) {
                    append(all, card);
                    if (card["fixed"]) append(sure, card);
                    fixedCount += card["fixed"].get<bool>();
                }
                piles.push_back(all);
                fixed.push_back(sure);
            }
            // For example, 3-E has 4 fixed cards, so 32 - 4 = 28 cards are dealt anew.
            EXPECT_EQ(seat["dealtAnew"], 32 - fixedCount);
            // Round 1 is pinned: it has no sample, and its full piles must equal the stored ones.
            if (r == 0) {  // pinned: the stored piles are the deal, all fixed
                EXPECT_TRUE(seat["sample"].is_null());
                EXPECT_EQ(Json(piles), record["fixed"]);
                EXPECT_EQ(fixedCount, 32u);
                continue;
            }
            // The fixed cards shown in each pile must be exactly the stored fixed piles, in the
            // same order.
            EXPECT_EQ(Json(fixed), record["fixed"]);
            ASSERT_TRUE(seat["sample"].is_number());
            const auto number = seat["sample"].get<std::uint32_t>();
            EXPECT_EQ(number, samples.at(name));
            // Style 5 draws one of styles 0 to 4 at each play, so only the other styles tie the
            // sample to the style. For 3-E, style 4: 84817429 mod 5 = 4.
            if (record["style"] != 5) {
                EXPECT_EQ(number % 5, record["style"].get<int>() % 5);
            }
            // The stored fixed piles are the three hands and the talon; joined with '|' they form
            // deal's --fixed argument.
            const std::vector<std::string> filePiles = record["fixed"];
            const ToolRun deal = RunTrntool({"deal", std::to_string(number), "--json", "--fixed",
                                             filePiles[0] + "|" + filePiles[1] + "|" + filePiles[2] + "|" + filePiles[3]});
            // Dealing the sample again with the same fixed cards must give every pile the sheet
            // shows, dealt-anew cards included.
            EXPECT_EQ(Json(piles), Json::parse(deal.out)["hands"]);
        }
    }
}

TEST_F(Sheets, ATournamentFileAndAReleaseShowWhatTheirDescriptionShows) {
    const fs::path trn = PackFixture(Example("tournament.json"), "cup.trn");
    const fs::path stub = Temp("stub.exe");
    // A synthetic PE image serves as the installer stub, so the release can be built within the
    // test.
    WriteFileAtomically(stub, kordalia::tests::SyntheticPe());
    const fs::path release = Temp("cup.exe");
    ASSERT_EQ(RunTrntool({"installer", Utf8(trn), "-o", Utf8(release), "--stub", Utf8(stub)}).status, kExitDone);
    const std::string fromDescription = MakeSheets(Example("tournament.json"));
    // Byte-identical HTML from the description, the packed file and the release shows that all
    // three read the same tournament.
    EXPECT_EQ(MakeSheets(trn), fromDescription);
    EXPECT_EQ(MakeSheets(release), fromDescription);
    EXPECT_EQ(MakeSheets(release, true), MakeSheets(Example("tournament.json"), true));
}

TEST_F(Sheets, TextsFromTheFileAreEscapedAndNeverMarkup) {
    const std::string html = MakeSheets(Fixture("sheets-hostile.json"));
    EXPECT_THAT(html, Not(HasSubstr("<script")));
    EXPECT_THAT(html, Not(HasSubstr("<img")));
    EXPECT_THAT(html, Not(HasSubstr("<i>")));
    // The name is escaped in the title: angle brackets, quotes, apostrophes and ampersands all
    // become entities.
    EXPECT_THAT(html, HasSubstr("<title>Deal sheets: &lt;/title&gt;&lt;script&gt;document.documentElement.dataset.pwned = "
                                "&#39;name&#39;&lt;/script&gt; Кубок &amp; «друзья» &quot;2026&quot;"));
    // Bytes in the info text that are not valid UTF-8 come out as U+FFFD, and its line breaks are
    // kept.
    EXPECT_THAT(html, HasSubstr("<p class=\"info clamp\">&lt;img src=x onerror=&quot;document.documentElement.dataset.pwned = "
                                "&#39;info&#39;&quot;&gt;\nВторая строка со звонком \xEF\xBF\xBD и байтом \xEF\xBF\xBD.\n"));
    // The terms' title is the first line that is not blank.
    EXPECT_THAT(html, HasSubstr("Terms: <q>&lt;i&gt;Правила&lt;/i&gt; &amp; условия</q>"));
    // The name is cut on the page (the JSON has it whole).
    EXPECT_THAT(html, HasSubstr(" Длинноеназваниебезпробеловкотороенеумещаетсявстрокуинепереносит…</h1>"));
    const Json sheets = Json::parse(MakeSheets(Fixture("sheets-hostile.json"), true));
    // The JSON keeps the name that the page cuts, and the terms title without escapes.
    EXPECT_THAT(sheets["name"].get<std::string>(), testing::EndsWith("неумещаетсявстроку"));
    EXPECT_EQ(sheets["termsTitle"], "<i>Правила</i> & условия");
}

TEST_F(Sheets, SeatsWhoseCardsAllHaveOnePlaceShowOneDealAndStylesAboveFiveTheirActingStyle) {
    const std::string html = MakeSheets(Fixture("sheets-hostile.json"));
    const Json sheets = Json::parse(MakeSheets(Fixture("sheets-hostile.json"), true));
    const Json& round1 = sheets["rounds"][0]["seats"];
    // 30 cards fixed in the hands: the talon can only take the last two.
    EXPECT_TRUE(round1[0]["sample"].is_null());
    EXPECT_EQ(round1[0]["dealtAnew"], 0);
    EXPECT_EQ(TalonText(html, "1-E"), "♥A♥K");
    EXPECT_THAT(html, HasSubstr("Every card has one place to go: the same deal at every play."));
    EXPECT_EQ(round1[1]["dealtAnew"], 28);
    EXPECT_THAT(HandText(html, "1-S", 1), StartsWith("♠ A K Q"));
    EXPECT_EQ(round1[2]["style"], 7);
    // The JSON writes the bias with an ASCII hyphen, while the HTML below uses a minus sign.
    EXPECT_EQ(round1[2]["styleMeaning"], "acts as style 2 (7 mod 5), bias -0.3: even");
    // A style above 5 acts as style mod 5, so the sample number must agree with it: 7 mod 5 = 2.
    EXPECT_EQ(round1[2]["sample"].get<std::uint32_t>() % 5, 2u);
    EXPECT_THAT(html, HasSubstr("style 7 · acts as style 2 (7 mod 5), bias −0.3: even"));
    // A pinned deal with a fixed talon card is all fixed, like any pinned deal.
    EXPECT_TRUE(sheets["rounds"][1]["seats"][1]["sample"].is_null());
    EXPECT_EQ(TalonText(html, "2-S").find("♥A"), 0u);
}

TEST_F(Sheets, PilesTheDealerCannotTakeAsWrittenAreToldAndNotShownAsFixed) {
    const fs::path trn = Temp("as-stored.trn");
    // --as-stored writes the piles as the fixture has them, including piles that the dealer cannot
    // take as written.
    ASSERT_EQ(RunTrntool({"pack", Utf8(Fixture("sheets-as-stored.json")), "-o", Utf8(trn), "--as-stored"}).status,
              kExitDone);
    const Json sheets = Json::parse(MakeSheets(trn, true));
    const Json& seats = sheets["rounds"][0]["seats"];
    // Which 10 of the 11 stay is drawn at every play: none of them is sure.
    EXPECT_EQ(seats[0]["notes"], Json({"hand 0 holds 11 fixed cards: the dealer keeps 10 of them at random"}));
    // The dealer keeps 10 of the 11 at random, so none of them counts as fixed and all 32 cards
    // are dealt anew.
    EXPECT_EQ(seats[0]["dealtAnew"], 32);
    EXPECT_EQ(seats[1]["notes"], Json({"hA is fixed in hand 0 and hand 1: it stays in hand 0"}));
    EXPECT_EQ(seats[1]["dealtAnew"], 30);
    EXPECT_EQ(seats[2]["notes"].size(), 4u);
    EXPECT_THAT(seats[2]["notes"][1].get<std::string>(),
                testing::EndsWith(" hQ hK hA are fixed in hand 0 and hand 1: they stay in hand 0"));
    const std::string html = MakeSheets(trn);
    EXPECT_THAT(html, HasSubstr("<p class=\"note warn clamp\">hand 0 holds 11 fixed cards: the dealer keeps 10 of "
                                "them at random</p>"));
    EXPECT_THAT(html, HasSubstr("<p class=\"note warn clamp\">hand 0 holds 32 fixed cards: the dealer keeps 10 of "
                                "them at random; s7 s8 "));
    // A seat without problems has no "notes" key at all, not an empty list.
    EXPECT_FALSE(Json::parse(MakeSheets(Example("tournament.json"), true))["rounds"][2]["seats"][0].contains("notes"));
}

TEST_F(Sheets, ACountOnlyTournamentGetsAPageSayingItHoldsNoDeals) {
    const std::string html = MakeSheets(Fixture("count-only.json"));
    // Two pages: the title and one page saying that the tournament holds no deals.
    EXPECT_EQ(Count(html, "<section class=\"page"), 2u);
    EXPECT_THAT(html, HasSubstr("This is a count-only tournament: it stores only how many rounds it has (7), not their "
                                "deals."));
    EXPECT_THAT(html, HasSubstr("No terms."));
    const Json sheets = Json::parse(MakeSheets(Fixture("count-only.json"), true));
    EXPECT_EQ(sheets["countOnly"], true);
    EXPECT_EQ(sheets["roundTotal"], 7);
    // The JSON gives the number of rounds in roundTotal, while rounds stays an empty array.
    EXPECT_EQ(sheets["rounds"], Json::array());
    EXPECT_TRUE(sheets["termsTitle"].is_null());
}

TEST_F(Sheets, UnreadableInputIsRefusedAndNothingIsWritten) {
    WriteFileAtomically(Temp("bad.json"), std::string("{\"rounds\": ["));
    WriteFileAtomically(Temp("bad.trn"), std::string("not a tournament"));
    const std::string out = Utf8(Temp("out.html"));
    const struct {
        std::vector<std::string> args;
        int status;
        const char* error;
    } cases[] = {
        {{"sheets", Utf8(Temp("missing.trn")), "-o", out}, kExitBadInput, "trntool sheets: cannot read "},
        {{"sheets", Utf8(Temp("bad.trn")), "-o", out}, kExitBadInput, "bad.trn: not a readable tournament file: "},
        {{"sheets", Utf8(Temp("bad.json")), "-o", out}, kExitBadInput, "bad.json: not valid JSON"},
        {{"sheets", Utf8(Fixture("count-only.json"))}, kExitUsage, "trntool sheets: missing --output SHEETS.html"},
        {{"sheets", "-o", out}, kExitUsage, "missing FILE"},
        {{"sheets", Utf8(Fixture("count-only.json")), "-o", out, "--json=yes"}, kExitUsage, "--json takes no value"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool(c.args);
        EXPECT_EQ(run.status, c.status) << c.error;
        EXPECT_THAT(run.err, HasSubstr(c.error));
        // Each refusal is a single line on stderr.
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    }
    // Only the two inputs the test wrote remain, so no refused run left an output file behind.
    EXPECT_THAT(FilesLeft(), testing::UnorderedElementsAre("bad.json", "bad.trn"));
}

TEST(SheetsHelp, TheOverviewNamesTheCommandAndItsHelpExplainsIt) {
    EXPECT_THAT(RunTrntool({"--help"}).out,
                HasSubstr("\n  sheets FILE -o SHEETS.html [--json]      deal sheets to look at or print"));
    const ToolRun help = RunTrntool({"sheets", "--help"});
    EXPECT_EQ(help.status, kExitDone);
    EXPECT_THAT(help.out, StartsWith("usage: trntool sheets FILE -o SHEETS.html [--json]\n"));
    // The help describes where the terms' title comes from, the same rule that TermsTitle is
    // tested on below.
    EXPECT_THAT(help.out, HasSubstr("the first line\nthat is not blank, of a plain text or of the text an RTF document shows"));
}

std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// TermsTitle takes the first line that is not blank and trims it. For RTF it reads the text the
// document shows: font and colour tables and starred groups are skipped, and \par or \line ends a
// line.
TEST(TermsTitle, IsTheFirstLineThatIsNotBlank) {
    const struct {
        const char* what;
        std::string_view terms;
        const char* title;
    } cases[] = {
        {"plain, after blank lines", "\r\n \t\r\n  Title one \r\nsecond", "Title one"},
        {"plain cp1251", "\xcf\xf0\xe0\xe2\xe8\xeb\xe0\n", "Правила"},
        {"plain, only blanks", " \n\t\n", ""},
        {"plain, a line break alone", "\rTitle", "Title"},
        {"RTF: tables and ignorable groups skipped, an empty paragraph first",
         R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 Arial;}}{\colortbl;\red0\green0\blue128;})"
         R"({\*\generator Writer;}{\info{\title Not this}}\pard\par \pard\b \'cf\'f0\'e0\'e2\'e8\'eb\'e0\b0\par second\par})",
         "Правила"},
        {"RTF: raw cp1251 bytes", "{\\rtf1\\pard\\qc \xd3\xf1\xeb\xee\xe2\xe8\xff\\par}", "Условия"},
        {"RTF: \\u with the characters that stand in for it", R"({\rtf1\uc1 \u1055?\u1088?\u1080\'3f\par})", "При"},
        {"RTF: \\uc2", R"({\rtf1\uc2 \u1055??x\par})", "Пx"},
        {"RTF: \\line ends the line", R"({\rtf1 First\line Second})", "First"},
        {"RTF: escaped characters and a non-breaking space", R"({\rtf1 a\{b\}c\\d\~e\tab f\par})", "a{b}c\\d\xC2\xA0" "e f"},
        {"RTF: a line without \\par", R"({\rtf1 Only line})", "Only line"},
        {"RTF: no text at all", R"({\rtf1{\fonttbl{\f0 Arial;}}})", ""},
        {"RTF: cut short", R"({\rtf1 Cut \'c)", "Cut"},
    };
    // A document that is cut short still gives the text read so far, trimmed, as "Cut" shows.
    for (const auto& c : cases) EXPECT_EQ(TermsTitle(BytesOf(c.terms)), c.title) << c.what;
    // The sample terms.rtf gives the title that the sample's sheets print.
    EXPECT_EQ(TermsTitle(Bytes(Example("terms.rtf"))), "Условия проведения турнира");
}

}  // namespace
}  // namespace kordalia::trntool::tests
