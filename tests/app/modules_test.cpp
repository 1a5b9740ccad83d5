#include "app/modules.h"

#include <gtest/gtest.h>

#include "messages/dictionary.h"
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

    EndModules();
    EXPECT_EQ(Dictionary(), nullptr);
    EXPECT_EQ(CommonPage(), nullptr);
    EXPECT_THROW(CipherReg(), Exception);
    EndModules();  // a second end does nothing

    StartModules();  // and the program could start them again
    EXPECT_NE(Dictionary(), nullptr);
    EndModules();
}

}  // namespace
