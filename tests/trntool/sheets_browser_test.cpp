// The deal sheets in a real browser: headless Chromium prints them to PDF
// (a page for the title and one per round, A4) and lays them out on screen,
// where a small script appended to a copy of the page checks that every
// diagram and every text block lies inside its page and that no text from the
// file ran as a script. The sample's screenshot and PDF stay in the build
// folder for a person to look at.
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>

#include "tools/trntool/sheets.h"
#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;

const fs::path kChromium = "/usr/bin/chromium";

std::string Text(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = Bytes(path);
    return {bytes.begin(), bytes.end()};
}

std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string FileUrl(const fs::path& path) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : Utf8(fs::absolute(path))) {
        if (std::isalnum(c) || std::string_view("/-_.~").find(static_cast<char>(c)) != std::string_view::npos) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kDigits[c >> 4];
            url += kDigits[c & 15];
        }
    }
    return url;
}

// Checks the layout as the browser made it and writes the verdict into the
// page: "OK: P pages, D diagrams", or "FAIL: " and what lies outside its page.
constexpr std::string_view kLayoutCheck = R"(<script>
addEventListener('load', () => {
  const problems = [];
  const pages = document.querySelectorAll('.page');
  let diagrams = 0;
  pages.forEach((page, i) => {
    const box = page.getBoundingClientRect();
    const style = getComputedStyle(page);
    const inner = {
      left: box.left + parseFloat(style.paddingLeft), right: box.right - parseFloat(style.paddingRight),
      top: box.top + parseFloat(style.paddingTop), bottom: box.bottom - parseFloat(style.paddingBottom)};
    if (page.scrollHeight > page.clientHeight + 1 || page.scrollWidth > page.clientWidth + 1)
      problems.push('page ' + (i + 1) + ' overflows: ' + page.scrollWidth + 'x' + page.scrollHeight + ' in ' +
                    page.clientWidth + 'x' + page.clientHeight);
    page.querySelectorAll('.diagram, .hand, .felt, .note, .legend, .pagehead, h1, p, li, table').forEach(el => {
      const r = el.getBoundingClientRect();
      if (r.left < inner.left - 0.5 || r.right > inner.right + 0.5 || r.top < inner.top - 0.5 || r.bottom > inner.bottom + 0.5)
        problems.push('page ' + (i + 1) + ': ' + el.tagName + '.' + el.className + ' ' + (el.id || '') + ' spills out');
    });
    page.querySelectorAll('.diagram').forEach(d => {
      diagrams++;
      const r = d.getBoundingClientRect();
      d.querySelectorAll('.head, .hand, .felt, .note').forEach(h => {
        const b = h.getBoundingClientRect();
        if (b.left < r.left || b.right > r.right || b.top < r.top || b.bottom > r.bottom)
          problems.push(d.id + ': ' + h.className + ' outside its diagram');
        if (b.height < 8) problems.push(d.id + ': ' + h.className + ' squeezed to ' + b.height + 'px');
      });
    });
  });
  if (document.documentElement.dataset.pwned) problems.push('a text from the file ran: ' + document.documentElement.dataset.pwned);
  const verdict = document.createElement('pre');
  verdict.id = 'verdict';
  verdict.textContent = problems.length ? 'FAIL: ' + problems.join('; ')
                                        : 'OK: ' + pages.length + ' pages, ' + diagrams + ' diagrams';
  document.body.appendChild(verdict);
});
</script>
)";

class SheetsInBrowser : public TrntoolTest {
protected:
    void SetUp() override {
        TrntoolTest::SetUp();
        if (!fs::exists(kChromium))
            GTEST_SKIP() << kChromium.string() << " is missing: install Debian's chromium (scripts/setup.sh does) to "
                         << "render the deal sheets in a real browser";
        fs::create_directories(Output());
    }

    static fs::path Output() { return PathFromUtf8(KORDALIA_TEST_OUTPUT); }

    // Chromium, headless and alone: its own profile in the test's folder and
    // no sandbox (which refuses to run as root). Returns what it printed.
    std::string Chromium(const std::vector<std::string>& args) {
        std::string command = ShellQuoted(kChromium.string()) +
                              " --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars"
                              " --user-data-dir=" +
                              ShellQuoted(Utf8(Temp("profile")));
        for (const std::string& arg : args) {
            command += ' ';
            command += ShellQuoted(arg);
        }
        command += " >" + ShellQuoted(Utf8(Temp("chromium.out"))) + " 2>" + ShellQuoted(Utf8(Temp("chromium.log")));
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << Text(Temp("chromium.log"));
        return Text(Temp("chromium.out"));
    }

    fs::path MakeSheets(const fs::path& input, const std::string& name) {
        const fs::path html = Temp(name);
        const ToolRun run = RunTrntool({"sheets", Utf8(input), "-o", Utf8(html)});
        EXPECT_EQ(run.status, kExitDone) << run.err;
        return html;
    }

    // The PDF's pages, each A4: 595.3 by 841.9 points, which Chromium rounds
    // to whole device pixels.
    std::size_t PrintedPages(const fs::path& html, const fs::path& pdf) {
        Chromium({"--no-pdf-header-footer", "--print-to-pdf=" + Utf8(pdf), FileUrl(html)});
        const std::string bytes = Text(pdf);
        EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
        static const std::regex kPage(R"(/Type\s*/Page(?![a-zA-Z]))");
        static const std::regex kMediaBox(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
        const auto pages = static_cast<std::size_t>(
            std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), kPage), std::sregex_iterator()));
        std::size_t a4 = 0;
        for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), kMediaBox); it != std::sregex_iterator(); ++it)
            a4 += std::abs(std::stod((*it)[1]) - 595.3) < 2 && std::abs(std::stod((*it)[2]) - 841.9) < 2;
        EXPECT_EQ(a4, pages) << "pages that are not A4";
        return pages;
    }

    // The verdict of the layout check on a copy of the page: on screen, or
    // with the rules for print applied on a screen as wide as an A4 page
    // inside its margins (186 mm), which lays the pages out as print does.
    std::string LayoutVerdict(const fs::path& html, bool asPrinted) {
        const fs::path checked = Temp("checked-" + Utf8(html.filename()));
        std::string page = Text(html);
        page.insert(page.rfind("</body>"), kLayoutCheck);
        if (asPrinted) page.replace(page.find("@media print {"), 14, "@media all {");
        WriteFileAtomically(checked, page);
        const std::string dom = Chromium({"--dump-dom", "--virtual-time-budget=5000",
                                          asPrinted ? "--window-size=703,1000" : "--window-size=900,1000", FileUrl(checked)});
        static const std::regex kVerdict(R"(<pre id="verdict">([^<]*)</pre>)");
        std::smatch match;
        return std::regex_search(dom, match, kVerdict) ? match[1].str() : "no verdict in:\n" + dom.substr(0, 2000);
    }
};

TEST_F(SheetsInBrowser, PrintOnePagePerRoundAfterTheTitleAndKeepEveryDiagramInsideItsPage) {
    const struct {
        const char* what;
        fs::path input;
        std::size_t pages;
        const char* verdict;
    } cases[] = {
        {"the sample: 6 rounds", Example("tournament.json"), 1 + 6, "OK: 7 pages, 18 diagrams"},
        {"hostile texts, fixed and free cards: 2 rounds", Fixture("sheets-hostile.json"), 1 + 2, "OK: 3 pages, 6 diagrams"},
        {"count-only: a page that says so", Fixture("count-only.json"), 2, "OK: 2 pages, 0 diagrams"},
        {"piles as stored, with notes under the diagrams", Temp("as-stored.trn"), 1 + 1, "OK: 2 pages, 3 diagrams"},
    };
    ASSERT_EQ(RunTrntool({"pack", Utf8(Fixture("sheets-as-stored.json")), "-o", Utf8(Temp("as-stored.trn")), "--as-stored"})
                  .status,
              kExitDone);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path html = MakeSheets(c.input, "sheets.html");
        const fs::path pdf = c.input == Example("tournament.json") ? Output() / "sample-sheets.pdf" : Temp("sheets.pdf");
        EXPECT_EQ(PrintedPages(html, pdf), c.pages);
        EXPECT_EQ(LayoutVerdict(html, false), c.verdict) << "on screen";
        EXPECT_EQ(LayoutVerdict(html, true), c.verdict) << "as printed";
    }
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

TEST_F(SheetsInBrowser, TheSampleIsScreenshotForAPersonToLookAt) {
    const fs::path html = MakeSheets(Example("tournament.json"), "sheets.html");
    const fs::path png = Output() / "sample-sheets.png";
    // An A4 page is 1123 CSS pixels high, with 30 between pages.
    const int height = 7 * 1153 + 40;
    fs::copy_file(html, Output() / "sample-sheets.html", fs::copy_options::overwrite_existing);
    Chromium({"--screenshot=" + Utf8(png), "--window-size=860," + std::to_string(height), FileUrl(html)});
    const std::string bytes = Text(png);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(BigEndian32(bytes, 16), 860u);
    EXPECT_EQ(BigEndian32(bytes, 20), static_cast<std::uint32_t>(height));
    // The colours that carry meaning are painted: the red suits and the table's felt.
    if (std::system("command -v convert >/dev/null 2>&1") == 0) {
        const std::string histogram = Temp("histogram.txt").string();
        ASSERT_EQ(std::system(("convert " + ShellQuoted(Utf8(png)) + " -format %c histogram:info:- >" +
                               ShellQuoted(histogram))
                                  .c_str()),
                  0);
        const std::string colours = Text(histogram);
        EXPECT_THAT(colours, HasSubstr("#C8102E")) << "no red suit";
        EXPECT_THAT(colours, HasSubstr("#2F7D5B")) << "no felt";
    }
}

}  // namespace
}  // namespace kordalia::trntool::tests
