#include "app/modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/drawing.h"
#include "messages/dictionary.h"
#include "messages/prop_registry.h"
#include "platform/exceptions.h"
#include "store/cipher_reg.h"

using namespace kordalia;

namespace {

// Which modules' objects exist, as a word per module: "D" the dictionary, "S"
// the protected store, "P" the translatable-property registry, "C" the
// screen's device context.
std::string Alive() {
    std::string alive;
    if (Dictionary()) alive += 'D';
    try {
        CipherReg();
        alive += 'S';
    } catch (const Exception&) {
    }
    if (PropRegistry()) alive += 'P';
    if (ScreenDC()) alive += 'C';
    return alive;
}

// The program's start and end order: each module starts after those it
// needs, and the modules end in the reverse order, each taking what it made.
TEST(Modules, StartInTheProgramsOrderAndEndInReverse) {
    std::vector<std::string> seen;
    const auto watch = [&](const std::string& event) { seen.push_back(event + ": " + Alive()); };
    StartModules(watch);
    EndModules(watch);
    const std::vector<std::string> expected = {
        "start dictionary: D",
        "start protected store: DS",
        "start translatable properties: DSP",
        "start display components: DSPC",
        "start utility: DSPC",
        "end utility: DSPC",
        "end display components: DSP",
        "end translatable properties: DS",
        "end protected store: D",
        "end dictionary: ",
    };
    EXPECT_EQ(seen, expected);
}

TEST(Modules, StartInOrderAndEndInReverse) {
    StartModules();
    ASSERT_NE(Dictionary(), nullptr);
    EXPECT_NE(CommonPage(), nullptr);
    EXPECT_NE(MessagePage(), nullptr);
    EXPECT_EQ(CipherReg().Key(), 58206);
    EXPECT_EQ(CipherReg().RootKey(), HKEY_LOCAL_MACHINE);
    ASSERT_NE(PropRegistry(), nullptr);
    EXPECT_EQ(*PropRegistry()->Props(classes::TTitleGrid), "TITLE,CAPTION,HINT,ROWTITLE,COLTITLE,");
    EXPECT_NE(ScreenDC(), nullptr);

    EndModules();
    EXPECT_EQ(Dictionary(), nullptr);
    EXPECT_EQ(CommonPage(), nullptr);
    EXPECT_THROW(CipherReg(), Exception);
    EXPECT_EQ(PropRegistry(), nullptr);
    EXPECT_EQ(ScreenDC(), nullptr);
    EndModules();  // a second end does nothing

    StartModules();  // and the program could start them again
    EXPECT_NE(Dictionary(), nullptr);
    EndModules();
}

}  // namespace
