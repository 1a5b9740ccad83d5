// Deals one round of a tournament file for one seat and prints the hands, as a
// game would with the Kordalia libraries:
//   package-consumer TOURNAMENT.trn [ROUND [SEAT]]
// ROUND counts from 1, SEAT is 1, 2 or 3; both are 1 when not given. The hands
// are printed as `trntool deal` prints them.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "deal/dealer.h"
#include "deal/vocabulary.h"
#include "platform/exceptions.h"
#include "tournament/tournament.h"

namespace {

using kordalia::FilePath;

// A decimal number from 1 to Limit; 0 for anything else.
int Number(const FilePath::String& text, int limit) {
    int value = 0;
    for (const auto c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<int>(c - '0');
        if (value > limit) return 0;
    }
    return value;
}

std::string CardList(kordalia::CardSet pile) {
    std::string out;
    for (int card = 0; card < 32; ++card) {
        if (!(pile & kordalia::CardBit(card))) continue;
        if (!out.empty()) out += ' ';
        out += kordalia::CardNames[static_cast<std::size_t>(card)];
    }
    return out;
}

int Run(const std::vector<FilePath::String>& args) {
    if (args.size() < 2 || args.size() > 4) {
        std::fputs("usage: package-consumer TOURNAMENT.trn [ROUND [SEAT]]\n", stderr);
        return 2;
    }
    const FilePath file(args[1]);
    kordalia::TTournament tournament;
    if (!tournament.LoadFromFile(file, true)) {
        std::fprintf(stderr, "package-consumer: %s is not a readable tournament\n", file.Utf8().c_str());
        return 1;
    }
    if (tournament.Count() == 0) {
        std::fprintf(stderr, "package-consumer: %s holds no rounds\n", file.Utf8().c_str());
        return 1;
    }
    const int round = args.size() > 2 ? Number(args[2], tournament.Count()) : 1;
    const int seat = args.size() > 3 ? Number(args[3], 3) : 1;
    if (round == 0 || seat == 0) {
        std::fprintf(stderr, "package-consumer: the tournament has rounds 1 to %d, and seats 1 to 3\n",
                     tournament.Count());
        return 2;
    }

    // A seat's record says the style and the fixed cards; a dealer of our own
    // completes the piles, as the game deals a round.
    const kordalia::SeatRecord record = tournament.GetRound(round - 1).GetSeatRecord(seat);
    kordalia::tRandomDealer dealer;
    kordalia::Hands hands{};
    try {
        dealer.Generate(record.Style, record.Fixed, kordalia::kStandardCounts, hands);
    } catch (const kordalia::Exception& error) {
        std::fprintf(stderr, "package-consumer: round %d, seat %d: %s\n", round, seat, error.what());
        return 1;
    }
    constexpr std::array<const char*, 4> kPiles = {"hand0", "hand1", "hand2", "talon"};
    for (std::size_t pile = 0; pile < kPiles.size(); ++pile)
        std::printf("%s: %s\n", kPiles[pile], CardList(hands[pile]).c_str());
    return 0;
}

}  // namespace

#ifdef _WIN32
// The wide command line holds every file name; the narrow one only the code page's.
int wmain(int argc, wchar_t** argv) { return Run({argv, argv + argc}); }
#else
int main(int argc, char** argv) { return Run({argv, argv + argc}); }
#endif
