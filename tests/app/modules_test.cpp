#include "app/modules.h"

#include <gtest/gtest.h>

#include "controls/drawing.h"
#include "messages/dictionary.h"
#include "messages/prop_registry.h"
#include "platform/exceptions.h"
#include "store/cipher_reg.h"

using namespace kordalia;

namespace {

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
