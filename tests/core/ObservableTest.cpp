// Observable values, observable maps and the subscription handles that tie listeners to their owners.
#include "core/Observable.h"

#include "core/ObservableMap.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Core::Observable;
using Core::ObservableMap;
using Core::Subscription;
using Core::SubscriptionBag;

// "a5": listener a heard 5.
std::string Heard(char listener, int value) {
    std::string text(1, listener);
    text += std::to_string(value);
    return text;
}

TEST(Observable, SubscribeGetsCurrentSkipCurrentDoesNotAndOnlyChangesNotify) {
    Observable<int> value(5);
    std::vector<std::string> heard;
    SubscriptionBag bag;
    bag += value.Subscribe([&](int v) { heard.push_back(Heard('a', v)); });
    bag += value.SubscribeSkipCurrent([&](int v) { heard.push_back(Heard('b', v)); });
    // Writes the value already held, so nobody is told. Of the three writes only the one from 5 to
    // 7 counts: listener a hears a5 on subscribing and then a7, listener b hears b7 alone.
    value = 5;
    value.SetValue(7);
    value = 7;
    EXPECT_EQ(heard, (std::vector<std::string>{"a5", "a7", "b7"}));
    EXPECT_EQ(value.Value(), 7);

    bag.Clear();
    value = 8;
    // The write of 8 came after the bag was cleared, so the count stays at the three notices from
    // before.
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(value.SubscriberCount(), 0u);
}

TEST(Observable, UnsubscribingDuringANotificationIsSafe) {
    Observable<int> value;
    std::vector<std::string> heard;
    // The handles are declared ahead of the listeners because the first listener captures them by
    // reference and, while it runs, disposes two and assigns the third.
    Subscription first;
    Subscription second;
    Subscription third;
    // The first ends itself and the second; the third, subscribed during the walk, waits for the next one.
    first = value.SubscribeSkipCurrent([&](int) {
        heard.push_back("first");
        first.Dispose();
        second.Dispose();
        third = value.SubscribeSkipCurrent([&](int) { heard.push_back("third"); });
    });
    // Subscribed after the first, so its turn is still to come when the first listener disposes it
    // during the same walk.
    second = value.SubscribeSkipCurrent([&](int) { heard.push_back("second"); });
    value = 1;
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    // By now only the third listener is left, and this is the first change it hears.
    value = 2;
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
}

TEST(Observable, SubscriptionMayOutliveItsSource) {
    Subscription kept;
    {
        // The inner scope destroys the source while the handle outside lives on.
        Observable<std::string> value("x");
        kept = value.Subscribe([](const std::string&) {});
        EXPECT_TRUE(kept.IsActive());
    }
    // The source is already gone, so ending the subscription must not reach into it. The second
    // call below shows that disposing twice is allowed.
    kept.Dispose();
    EXPECT_FALSE(kept.IsActive());
    kept.Dispose();
}

TEST(Observable, BagEndsItsSubscriptionsWithIt) {
    Observable<int> value;
    int calls = 0;
    {
        SubscriptionBag bag;
        bag += value.SubscribeSkipCurrent([&](int) { ++calls; });
        Subscription moved = value.SubscribeSkipCurrent([&](int) { ++calls; });
        // The handle is moved into the bag, which from then on decides when this listener ends,
        // just as for the one added with +=.
        bag.Add(std::move(moved));
        EXPECT_EQ(bag.Count(), 2u);
        value = 1;
    }
    value = 2;
    // The write of 1 reached both listeners, which makes two calls. The write of 2 came after the
    // bag's scope had closed and added none.
    EXPECT_EQ(calls, 2);
}

// Records every notice of a map as text, in order.
struct MapLog {
    // The listeners capture this, so a MapLog has to stay at the address where it was built; a
    // copied or moved one would leave them writing to the old object.
    explicit MapLog(ObservableMap<int, std::string>& map) {
        bag += map.SubscribeAdd([this](int k, const std::string& v) { Put("add", k, v); });
        bag += map.SubscribeRemove([this](int k, const std::string& v) { Put("remove", k, v); });
        bag += map.SubscribeReplace(
            [this](int k, const std::string& o, const std::string& n) { Put("replace", k, o + ">" + n); });
        bag += map.SubscribeReset([this] { lines.push_back("reset"); });
        // Counted apart from the lines, so a test can compare the number of change notices with
        // the number of detailed ones.
        bag += map.SubscribeChanged([this] { ++changes; });
    }
    void Put(const char* kind, int key, const std::string& value) {
        lines.push_back(std::string(kind) + " " + std::to_string(key) + "=" + value);
    }
    std::vector<std::string> lines;
    int changes = 0;
    // Declared last and so destroyed first: the subscriptions end before the lines and the counter
    // they write to are gone.
    SubscriptionBag bag;
};

// Lists the entries in the map's own iteration order, unsorted, so that comparing the result also
// checks the order.
std::vector<std::string> Entries(const ObservableMap<int, std::string>& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map)
        out.push_back(std::to_string(key) + "=" + value);
    return out;
}

TEST(ObservableMap, NoticesAndInsertionOrder) {
    ObservableMap<int, std::string> map;
    MapLog log(map);
    EXPECT_TRUE(map.Add(5, "a"));
    EXPECT_TRUE(map.Add(1, "b"));
    EXPECT_FALSE(map.Add(5, "refused"));
    // Set returns true only when the key is new. Key 5 exists, so its value is replaced and the
    // result is false; key 3 below is added and gives true.
    EXPECT_FALSE(map.Set(5, "c"));
    EXPECT_TRUE(map.Set(3, "d"));
    EXPECT_TRUE(map.Remove(1));
    EXPECT_FALSE(map.Remove(42));

    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"add 5=a", "add 1=b", "replace 5=a>c", "add 3=d", "remove 1=b"}));
    // Two adds, a replace, the add made by Set and a remove make five. The refused Add(5) and the
    // Remove of the absent 42 leave neither a line nor a change.
    EXPECT_EQ(log.changes, 5);
    // The replaced key 5 keeps its place at the front.
    EXPECT_EQ(Entries(map), (std::vector<std::string>{"5=c", "3=d"}));
    EXPECT_EQ(map.Count(), 2u);
    EXPECT_TRUE(map.Contains(3));
    ASSERT_NE(map.Find(5), nullptr);
    EXPECT_EQ(*map.Find(5), "c");
    EXPECT_EQ(map.Find(1), nullptr);

    map.Clear();
    EXPECT_EQ(log.lines.back(), "reset");
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_TRUE(Entries(map).empty());
    // A re-added key goes to the end.
    map.Add(3, "e");
    // Before the clear 5 stood ahead of 3. Adding them the other way round shows that no old
    // position is remembered.
    map.Add(5, "f");
    EXPECT_EQ(Entries(map), (std::vector<std::string>{"3=e", "5=f"}));
}

TEST(ObservableMap, ListenersMayChangeTheMapAndUnsubscribeDuringANotice) {
    ObservableMap<int, std::shared_ptr<std::string>> map;
    std::vector<std::string> heard;
    Subscription first;
    Subscription second;
    // The first listener removes what was just added and ends the second listener; the second must then
    // not be called, and nothing it could be handed may dangle.
    first = map.SubscribeAdd([&](int key, const std::shared_ptr<std::string>& value) {
        heard.push_back("first " + *value);
        // Removing the entry inside its own add notice brings about a remove notice in turn,
        // logged as "removed x" after "first x".
        map.Remove(key);
        second.Dispose();
    });
    // Subscribed second, so it is still waiting when the first listener disposes it. Had it been
    // called, a bare "x" would stand in the log.
    second =
        map.SubscribeAdd([&](int, const std::shared_ptr<std::string>& value) { heard.push_back(*value); });
    Subscription removed = map.SubscribeRemove(
        [&](int, const std::shared_ptr<std::string>& value) { heard.push_back("removed " + *value); });

    map.Add(7, std::make_shared<std::string>("x"));
    EXPECT_EQ(heard, (std::vector<std::string>{"first x", "removed x"}));
    EXPECT_EQ(map.Count(), 0u);
}

} // namespace
