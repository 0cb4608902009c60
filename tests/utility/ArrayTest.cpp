/*
 * Checks Array on resizing, removal, indexing, appending, copying and failing memory requests. The
 * int tests mostly fill an array through makeArray, change it, and compare what contentsOf reads
 * back, so a wrong length shows up as well as a wrong value. Fragile and FragileBudget work
 * together through one static counter, with which the last test makes the construction of new
 * elements fail at a chosen point. Because that counter is shared by the whole program, the guard
 * has to put it back when its scope ends.
 */
#include "utility/Array.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <string>
#include <vector>

namespace korvane::utility {
namespace {

// Appends one value at a time, so the length ends up equal to the number of values and an empty
// list gives an empty array.
Array<int> makeArray(const std::vector<int>& values) {
    Array<int> array;
    for (const int value : values) {
        array.append(value);
    }
    return array;
}

// Reads through begin() and end() instead of getLength(), so the comparisons cover the iterators
// too; for an empty array the two must be equal.
std::vector<int> contentsOf(const Array<int>& array) {
    return std::vector<int>(array.begin(), array.end());
}

// Default construction fails once the budget of constructions is used up, as a failing
// allocation would.
struct Fragile {
    static inline int budget = std::numeric_limits<int>::max();

    Fragile() {
        // The test uses the value from before the decrement: with a budget of 3, constructions see
        // 3, 2 and 1 and succeed, and the fourth sees 0 and throws. The implicit copy constructor
        // does not touch the budget.
        if (budget-- <= 0) {
            throw std::bad_alloc();
        }
    }

    int value = 0;
};

// Limits the budget for one scope. The destructor also runs when an exception leaves the scope;
// without it, Fragile objects made later would still throw. It restores the maximum, not the
// previous value, so nested guards would not add up.
class FragileBudget {
public:
    explicit FragileBudget(int budget) { Fragile::budget = budget; }

    ~FragileBudget() { Fragile::budget = std::numeric_limits<int>::max(); }
};

TEST(Array, AcquireMemoryKeepsTheFirstElementsOnlyWhenAsked) {
    struct Case {
        const char* name;
        int length;
        bool isKept;
        std::vector<int> expected;
    };

    // Elements that are not carried over read as 0. Asking for the length the array already has
    // changes nothing, even with isKept false, which is why sameLengthNotKept still expects 1, 2,
    // 3. Negative lengths count as 0.
    const Case cases[] = {
        {"longerKept", 5, true, {1, 2, 3, 0, 0}},
        {"shorterKept", 2, true, {1, 2}},
        {"longerNotKept", 5, false, {0, 0, 0, 0, 0}},
        {"shorterNotKept", 2, false, {0, 0}},
        {"sameLengthNotKept", 3, false, {1, 2, 3}},
        {"sameLengthKept", 3, true, {1, 2, 3}},
        {"zero", 0, true, {}},
        {"negativeIsZero", -4, true, {}},
        {"mostNegativeIsZero", std::numeric_limits<int>::min(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array<int> array = makeArray({1, 2, 3});
        array.acquireMemory(c.length, c.isKept);
        EXPECT_EQ(c.expected, contentsOf(array));
        EXPECT_EQ(static_cast<int>(c.expected.size()), array.getLength());
        EXPECT_EQ(c.expected.empty(), array.isEmpty());
        // An array of length 0 holds no storage at all, so its memory pointer is null.
        if (c.expected.empty()) {
            EXPECT_EQ(nullptr, array.getMemory());
        }
    }
}

TEST(Array, SetLengthKeepsTheFirstElements) {
    Array<int> array = makeArray({4, 5, 6});
    // Growing from 3 to 4 keeps 4, 5, 6 and adds a 0; shrinking to 1 then drops all but the first
    // element.
    array.setLength(4);
    EXPECT_EQ((std::vector<int>{4, 5, 6, 0}), contentsOf(array));
    array.setLength(1);
    EXPECT_EQ((std::vector<int>{4}), contentsOf(array));
    const Array<int> sized(3);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), contentsOf(sized));
}

TEST(Array, RemoveOutsideTheLengthIsIgnored) {
    struct Case {
        const char* name;
        int index;
        std::vector<int> expected;
    };

    // Removing a valid index moves the later elements down by one, so index 2 of 1, 2, 3, 4 leaves
    // 1, 2, 4. The valid indices are 0 to 3; index 4, equal to the length, is the first one
    // ignored.
    const Case cases[] = {
        {"first", 0, {2, 3, 4}},
        {"middle", 2, {1, 2, 4}},
        {"last", 3, {1, 2, 3}},
        {"pastTheEnd", 4, {1, 2, 3, 4}},
        {"negative", -1, {1, 2, 3, 4}},
        {"mostNegative", std::numeric_limits<int>::min(), {1, 2, 3, 4}},
        {"largest", std::numeric_limits<int>::max(), {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array<int> array = makeArray({1, 2, 3, 4});
        array.remove(c.index);
        EXPECT_EQ(c.expected, contentsOf(array));
    }
    Array<int> empty;
    empty.remove(0);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Array, RemoveReleasesWhatTheElementHeld) {
    // Long enough to live on the heap; the sanitizer build reports a leak otherwise.
    Array<std::string> array;
    array.append(std::string(100, 'a'));
    array.append(std::string(100, 'b'));
    array.remove(0);
    ASSERT_EQ(1, array.getLength());
    EXPECT_EQ(std::string(100, 'b'), array[0]);
}

TEST(Array, GetTakesTheMagnitudeOfTheIndexModuloTheLength) {
    const Array<int> array = makeArray({10, 11, 12, 13, 14});

    struct Case {
        int index;
        int expected;
    };

    // Negative indices do not count from the end: -1 has magnitude 1 and gives 11, and -7 gives 7
    // mod 5 = 2, hence 12. The magnitude of the smallest int does not fit in an int, so that case
    // needs wider or unsigned arithmetic.
    const Case cases[] = {
        {0, 10},
        {4, 14},
        {5, 10},
        {7, 12},
        {-1, 11},
        {-7, 12},
        {std::numeric_limits<int>::max(), 12},  // 2147483647 mod 5 = 2
        {std::numeric_limits<int>::min(), 13},  // 2147483648 mod 5 = 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.expected, array.get(c.index));
    }
}

TEST(Array, GetOnAnEmptyArrayThrowsItsText) {
    const Array<int> empty;
    try {
        empty.get(0);
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ("Array<>::get()\narray is empty\n\t[ korvane::utility::Array<>.get ]",
                     exception.what());
    }
}

TEST(Array, AppendGrowsAndMayTakeItsOwnElement) {
    Array<std::string> array;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // Copied out before the append, so the expectation does not depend on what the append does
        // to element 0. Every fifth round (i = 4, 9, ... 39) appends element 0, the text "0".
        const std::string value = i % 5 == 4 ? array.get(0) : std::to_string(i);
        // An element of the array itself, also while the storage is being replaced.
        if (i % 5 == 4) {
            array.append(array[0]);
        } else {
            array.append(value);
        }
        expected.push_back(value);
    }
    ASSERT_EQ(40, array.getLength());
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(expected[i], array[i]) << i;
    }
}

TEST(Array, CopiesSwapsAndZeroes) {
    Array<int> original = makeArray({1, 2, 3});
    Array<int> copy(original);
    // Writing to the copy must leave the original alone, which shows that the two do not share
    // storage.
    copy[0] = 9;
    EXPECT_EQ((std::vector<int>{1, 2, 3}), contentsOf(original));

    Array<int> assigned = makeArray({7});
    assigned = original;
    const Array<int>& itself = assigned;  // through a reference, as self-assignment happens
    assigned = itself;
    EXPECT_EQ((std::vector<int>{1, 2, 3}), contentsOf(assigned));

    // After the swap the 9 written above is in assigned, and copy holds 1, 2, 3, which the move
    // below then takes over.
    assigned.swap(copy);
    EXPECT_EQ((std::vector<int>{9, 2, 3}), contentsOf(assigned));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), contentsOf(copy));

    Array<int> moved(std::move(copy));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), contentsOf(moved));
    EXPECT_TRUE(copy.isEmpty());  // NOLINT: a moved-from array is empty by design

    moved.zeroElements();
    EXPECT_EQ((std::vector<int>{0, 0, 0}), contentsOf(moved));
}

TEST(Array, FailingAllocationThrowsItsTextAndKeepsTheArray) {
    Array<Fragile> array(2);
    array[0].value = 5;
    array[1].value = 6;
    // Runs an operation that has to fail and compares the whole text. The expected type is
    // Exception, so the std::bad_alloc thrown by Fragile must have been translated on the way out.
    const auto expectMemoryText = [](const auto& operation) {
        try {
            operation();
            FAIL() << "no exception";
        } catch (const Exception& exception) {
            EXPECT_STREQ(
                "Array<>::acquireMemory()\n\ncouldnt get memory\n\n\t[ "
                "korvane::utility::Array<>.acquireMemory ]",
                exception.what());
        }
    };
    // Built before a budget is set, so that its own construction does not use up part of one.
    const Fragile extra;
    // Each operation needs more constructions than its budget allows.
    {
        // Three of the ten new elements get constructed before the fourth throws, so the failure
        // comes in the middle of the work.
        const FragileBudget budget(3);
        expectMemoryText([&] { array.acquireMemory(10, true); });
    }
    {
        const FragileBudget budget(1);
        expectMemoryText([&] { array.append(extra); });
    }
    {
        // Copying two elements default-constructs two new ones first, and the second exceeds the
        // budget.
        const FragileBudget budget(1);
        expectMemoryText([&] { Array<Fragile> copy(array); });
    }
    // The three failures must leave length and values as they were, so new storage may replace the
    // old only once it is complete.
    ASSERT_EQ(2, array.getLength());
    EXPECT_EQ(5, array[0].value);
    EXPECT_EQ(6, array[1].value);
}

}  // namespace
}  // namespace korvane::utility
