// Bits, the intrusive list and the setting mapping.
#include <gtest/gtest.h>

#include "camcore/util.h"

TEST(Bits, GetSetSwap) {
    EXPECT_EQ(GetBitValue(0x5, 0), 1);
    EXPECT_EQ(GetBitValue(0x5, 1), 0);
    EXPECT_EQ(GetBitValue(0x5, 2), 1);
    EXPECT_EQ(GetBitValue(-1, 31), 1);
    EXPECT_EQ(GetBitValue(INT32_MIN, 40), 1);  // beyond 31: the sign bit
    EXPECT_EQ(GetBitValue(0x7FFFFFFF, 32), 0);
    EXPECT_EQ(GetBitValue(1, -1), 0);

    uint8_t b = 0x10;
    SetBitValue(&b, 0, 1);
    EXPECT_EQ(b, 0x11);
    SetBitValue(&b, 4, 0);
    EXPECT_EQ(b, 0x01);
    SetBitValue(&b, 0, 2);  // neither on nor off
    EXPECT_EQ(b, 0x01);
    SetBitValue(&b, 8, 1);
    EXPECT_EQ(b, 0x01);

    uint32_t x = 1, y = 2;
    vq_swap_value(&x, &y);
    EXPECT_EQ(x, 2u);
    EXPECT_EQ(y, 1u);
}

namespace {
struct Item {
    OsalListNode node;
    int value;
};
}  // namespace

TEST(OsalList, FifoOrderAndRefusedDoublePush) {
    OsalList list, other;
    ASSERT_EQ(OsalListInit(&list), 0);
    ASSERT_EQ(OsalListInit(&other), 0);
    EXPECT_EQ(OsalListPop(&list), nullptr);
    EXPECT_EQ(OsalListGetHead(&list), nullptr);

    Item items[3] = {{{}, 1}, {{}, 2}, {{}, 3}};
    for (auto& it : items) ASSERT_EQ(OsalListPush(&list, &it.node), 0);
    EXPECT_EQ(OsalListGetHead(&list), &items[0].node);
    EXPECT_EQ(OsalListGetTail(&list), &items[2].node);
    EXPECT_EQ(items[1].node.list, &list);

    // A node already in a list is refused, by this list or another.
    EXPECT_NE(OsalListPush(&list, &items[1].node), 0);
    EXPECT_NE(OsalListPush(&other, &items[2].node), 0);
    EXPECT_EQ(OsalListGetTail(&list), &items[2].node);
    EXPECT_EQ(items[2].node.next, nullptr);
    EXPECT_EQ(OsalListGetHead(&other), nullptr);

    for (int expect = 1; expect <= 3; ++expect) {
        OsalListNode* n = OsalListPop(&list);
        ASSERT_NE(n, nullptr);
        auto* it = reinterpret_cast<Item*>(n);
        EXPECT_EQ(it->value, expect);
        EXPECT_EQ(n->prev, nullptr);
        EXPECT_EQ(n->next, nullptr);
        EXPECT_EQ(n->list, nullptr);
    }
    EXPECT_EQ(OsalListPop(&list), nullptr);
    EXPECT_EQ(OsalListGetTail(&list), nullptr);
    // A popped node may go into another list.
    EXPECT_EQ(OsalListPush(&other, &items[0].node), 0);
    EXPECT_EQ(OsalListClean(&other), 0);
    EXPECT_EQ(OsalListGetHead(&other), nullptr);
    EXPECT_EQ(OsalListPush(nullptr, &items[1].node), -1);
}

TEST(SettingMapping, PiecewiseLinearAroundTheDefault) {
    struct {
        int out_min, out_max, out_def, in_min, in_max, in;
        int expect;
    } cases[] = {
        {0, 100, 50, 0, 10, 5, 50},
        {0, 100, 50, 0, 10, 10, 100},
        {0, 100, 50, 0, 10, 0, 0},
        {0, 100, 50, 0, 10, 7, 70},
        {0, 100, 20, 0, 10, 8, 68},     // 20 + 0.6 * 80
        {0, 100, 20, 0, 10, 2, 8},      // 20 - 0.6 * 20
        {0, 255, 128, 0, 100, 51, 131}, // 128 + round(2.54)
        {0, 255, 128, 0, 100, 49, 125}, // 128 - round(2.56)
        {0, 100, 50, 0, 9, 4, 40},      // mid 4.5 rounds up to 5: 50 - 0.2 * 50
        {0, 100, 50, 0, 10, 11, 50},    // outside the input: the default
        {0, 100, 50, 0, 10, -1, 50},
        {0, 100, 150, 0, 10, 11, 100},  // the default itself is clamped
        {0, 100, 50, 0, 1, 1, 50},      // mid equals in_max: the default
        {10, 20, 15, 0, 0, 0, 15},
        // The middle is half the input span, not counted from in_min:
        // 1..100 puts it on 50.
        {0, 100, 50, 1, 100, 1, 0},
        {0, 100, 50, 1, 100, 50, 50},
        {0, 100, 50, 1, 100, 100, 100},
        {0, 100, 50, 1, 100, 75, 75},   // 50 + round(25 / 50 * 50)
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranferSettingValue(c.out_min, c.out_max, c.out_def, c.in_min, c.in_max, c.in),
                  c.expect)
            << c.out_min << ".." << c.out_max << " def " << c.out_def << " in " << c.in_min << ".." << c.in_max
            << " value " << c.in;
}
