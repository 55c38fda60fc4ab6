// The platform's types keep the device's sizes: structures are written to files and passed to
// code that expects the 32-bit layout.
#include <gtest/gtest.h>
#include "ce.h"

TEST(CeTypes, SizesOfTheDevice)
{
    EXPECT_EQ(sizeof(WCHAR), 2u);
    EXPECT_EQ(sizeof(DWORD), 4u);
    EXPECT_EQ(sizeof(LONG), 4u);
    EXPECT_EQ(sizeof(HWND), 4u);
    EXPECT_EQ(sizeof(WPARAM), 4u);
    EXPECT_EQ(sizeof(LPARAM), 4u);
    EXPECT_EQ(sizeof(FILETIME), 8u);
    EXPECT_EQ(sizeof(SYSTEMTIME), 16u);
    EXPECT_EQ(sizeof(RECT), 16u);
    EXPECT_EQ(sizeof(MSG), 28u);
    EXPECT_EQ(sizeof(WIN32_FIND_DATAW), 40u + 2u * MAX_PATH);
}

TEST(CeTypes, WordMacros)
{
    LPARAM lp = MAKELPARAM(-3, 7);
    EXPECT_EQ(GET_X_LPARAM(lp), -3);
    EXPECT_EQ(GET_Y_LPARAM(lp), 7);
    EXPECT_EQ(LOWORD(0x12345678u), 0x5678);
    EXPECT_EQ(HIWORD(0x12345678u), 0x1234);
}
