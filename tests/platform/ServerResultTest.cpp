/*
 * Checks that TServerResult keeps its kind (empty, packet, value, error or array) apart from its
 * content. An error whose text has the length of an expected value is therefore never taken for a
 * value.
 */
#include "platform/ServerResult.h"
#include <gtest/gtest.h>

TEST(ServerResult, ErrorTextOfValueLengthStaysAnError)
{
    // A 10-character error text must never be read as a sale number.
    auto r = TServerResult::Error("ORA-00001X");
    ASSERT_EQ(r.AsString().size(), 10);
    EXPECT_TRUE(r.IsError());
    EXPECT_FALSE(r.IsValue());
    EXPECT_TRUE(r.AsValue().isNull());
    EXPECT_EQ(r.ErrorText(), "ORA-00001X");
}

TEST(ServerResult, KindsKeepTheirContent)
{
    EXPECT_TRUE(TServerResult::Ok().IsEmpty());
    EXPECT_EQ(TServerResult::Packet("abc").AsPacket(), QByteArray("abc"));
    EXPECT_TRUE(TServerResult::Value("x").ErrorText().isEmpty());
    // An array holds results of mixed kinds, each reached by index.
    auto arr = TServerResult::Array({TServerResult::Value(1), TServerResult::Error("e")});
    ASSERT_EQ(arr.Count(), 2);
    EXPECT_EQ(arr[0].AsValue().toInt(), 1);
    EXPECT_TRUE(arr[1].IsError());
}
