#include "base/relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// What the taking thread saw: the items in the order taken.
struct taken_items {
    std::vector<int> items;
    std::atomic<int> count{0};
};

void take(void *owner, void *item)
{
    taken_items &t = *static_cast<taken_items *>(owner);
    t.items.push_back(*static_cast<int *>(item));
    t.count.fetch_add(1);
}

} // namespace

// Items are prepared in as many slots as the relay holds, taking turns: a
// slot is filled again only once hand has said the item in it is taken.
TEST(relay, takes_every_item_in_order_and_frees_a_slot_only_once_taken)
{
    taken_items seen;
    constexpr int DEPTH = static_cast<int>(relay::DEPTH);
    int slots[DEPTH] = {};
    {
        relay r(take, &seen);
        for (int n = 0; n < 2000; ++n) {
            slots[n % DEPTH] = n;
            r.hand(&slots[n % DEPTH]);
            EXPECT_GE(seen.count.load(), n + 2 - DEPTH)
                << "hand returned before item " << n + 1 - DEPTH << " was taken";
        }
        r.end();
        EXPECT_EQ(seen.count.load(), 2000);
    }
    std::vector<int> expected(2000);
    for (int n = 0; n < 2000; ++n)
        expected[static_cast<std::size_t>(n)] = n;
    EXPECT_EQ(seen.items, expected);
}

TEST(relay, ending_without_items_and_ending_twice)
{
    taken_items seen;
    relay r(take, &seen);
    r.end();
    r.end();
    EXPECT_EQ(seen.count.load(), 0);
}
