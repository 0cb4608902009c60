/*
 * Checks a two-dimensional array type through small sheets filled with 1, 2, 3, ..., so that an
 * element's value is its memory index plus one. From that, the tests can tell whether a resize
 * kept the contents, which row a pointer refers to and where a wrapped look-up landed. Failures
 * are checked by their full exception text. The tests build their own sheets, and the one piece of
 * state that outlives a test is the static flag in Fragile, which has to be reset on each way out.
 */
#include "utility/Sheet.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <vector>

namespace korvane::utility {
namespace {

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// Fills the sheet with 1, 2, 3, ... in memory order.
void fillCounting(Sheet<int>& sheet) {
    for (int i = 0; i < sheet.getLength(); ++i) {
        sheet.getMemory()[i] = i + 1;
    }
}

// Returns a copy, so the result can be compared as a whole and does not follow later changes to
// the sheet.
std::vector<int> contentsOf(const Sheet<int>& sheet) {
    return std::vector<int>(sheet.getMemory(), sheet.getMemory() + sheet.getLength());
}

// The limit is on the element count as well as on each side: 46341 * 46341 = 2147488281 and 2 *
// 1073741824 = 2147483648 both exceed 2147483647. A negative side is refused even when the other
// side is 0 and the product would be 0.
TEST(Sheet, SetSizeRejectsSizesOutsideTheRange) {
    struct Case {
        const char* name;
        int width;
        int height;
        bool isAccepted;
    };

    // Accepted cases hold no elements, so that none of them allocates much.
    const Case cases[] = {
        {"empty", 0, 0, true},
        {"widestWithoutRows", intMax, 0, true},
        {"tallestWithoutColumns", 0, intMax, true},
        {"negativeWidth", -1, 1, false},
        {"negativeHeight", 1, -1, false},
        {"mostNegativeWidth", intMin, 0, false},
        {"negativeWidthWithoutRows", -1, 0, false},
        {"productJustAboveTheLimit", 46341, 46341, false},
        {"productTwoToThe31", 2, 1073741824, false},
        {"productTwoToThe31Transposed", 1073741824, 2, false},
        {"largestBoth", intMax, intMax, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from six known elements, so that the catch branch can show that a refused size
        // left both the sides and the contents alone.
        Sheet<int> sheet(2, 3);
        fillCounting(sheet);
        try {
            sheet.setSize(c.width, c.height);
            // Reached when setSize did not throw; for a case that should be refused, this line
            // reports the failure.
            EXPECT_TRUE(c.isAccepted);
            EXPECT_EQ(c.width, sheet.getWidth());
            EXPECT_EQ(c.height, sheet.getHeight());
            EXPECT_EQ(0, sheet.getLength());
        } catch (const Exception& exception) {
            EXPECT_FALSE(c.isAccepted);
            EXPECT_STREQ(
                "Sheet<>::setSize()\nsize not within range\n\t[ korvane::utility::Sheet<>.setSize "
                "]",
                exception.what());
            // A rejected size changes nothing.
            EXPECT_EQ(2, sheet.getWidth());
            EXPECT_EQ(3, sheet.getHeight());
            EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), contentsOf(sheet));
        }
    }
}

// Keeping the contents depends on width * height alone. From 2x3 to 3x2 the count stays 6 and the
// memory order is kept, so the element at column 0, row 1 changes from 3 to 4. A change to 2x2 or
// 3x3 leaves zeros, even where old values would have fitted.
TEST(Sheet, ContentsSurviveOnlyWhenTheElementCountIsUnchanged) {
    struct Case {
        const char* name;
        int width;
        int height;
        std::vector<int> expected;
    };

    const Case cases[] = {
        {"sameSize", 2, 3, {1, 2, 3, 4, 5, 6}},        {"transposed", 3, 2, {1, 2, 3, 4, 5, 6}},
        {"oneRow", 6, 1, {1, 2, 3, 4, 5, 6}},          {"smaller", 2, 2, {0, 0, 0, 0}},
        {"larger", 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}}, {"empty", 0, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet<int> sheet(2, 3);
        fillCounting(sheet);
        sheet.setSize(c.width, c.height);
        EXPECT_EQ(c.width, sheet.getWidth());
        EXPECT_EQ(c.height, sheet.getHeight());
        EXPECT_EQ(c.expected, contentsOf(sheet));
    }
}

// A negative row wraps by its absolute value, not backwards from the end: -1 gives 1 mod 3 = row
// 1, not row 2, and -5 gives 5 mod 3 = row 2. For intMin the absolute value does not fit an int,
// so the calculation needs a wider or unsigned type.
TEST(Sheet, RowsAreRowMajorFromTheTopAndWrapAround) {
    Sheet<int> sheet(2, 3);  // rows {1, 2}, {3, 4}, {5, 6}
    fillCounting(sheet);

    struct Case {
        int y;
        int row;
    };

    const Case cases[] = {
        {0, 0},      {1, 1},  {2, 2},  {3, 0},
        {4, 1},      {-1, 1}, {-5, 2}, {intMax, 1},  // 2147483647 mod 3 = 1
        {intMin, 2},                                 // 2147483648 mod 3 = 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        const int* row = sheet.getRow(c.y);
        EXPECT_EQ(sheet.getMemory() + c.row * 2, row);
        EXPECT_EQ(1 + c.row * 2, row[0]);
        EXPECT_EQ(2 + c.row * 2, row[1]);
    }
}

// The index is the absolute value of x + y * width, modulo the element count. So (-1, 0) gives
// index 1 and value 2, and (0, 2) gives 6 mod 6 = 0 and value 1. The sum for two intMax arguments
// has to be formed in a type wider than int.
TEST(Sheet, ElementsAreFoundByColumnAndRow) {
    Sheet<int> sheet(3, 2);  // rows {1, 2, 3}, {4, 5, 6}
    fillCounting(sheet);

    struct Case {
        int x;
        int y;
        int expected;
    };

    const Case cases[] = {
        {0, 0, 1}, {2, 0, 3},  {0, 1, 4},
        {2, 1, 6}, {3, 0, 4},  // x + y * width, so a column past the width is in the next row
        {0, 2, 1}, {-1, 0, 2}, {intMax, intMax, 5},  // 2147483647 * 4 = 8589934588, which is 4 mod
                                                     // 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(c.expected, sheet.get(c.x, c.y));
    }
    // The one-argument form wraps the same way: 7 mod 6 = 1, which holds 2.
    EXPECT_EQ(2, sheet.get(-7));
    // get returns a reference, so the assignment changes the sheet itself, at index 1 + 1 * 3 = 4.
    sheet.get(1, 1) = 50;
    EXPECT_EQ(50, sheet.getMemory()[4]);
}

// The two look-ups fail with different texts: getRow reports the sheet, while get reports the
// underlying Array.
TEST(Sheet, LookUpsInAnEmptySheetThrowTheirTexts) {
    Sheet<int> sheet(4, 0);
    try {
        sheet.getRow(0);
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ("Sheet<>::getRow()\nsheet is empty\n\t[ korvane::utility::Sheet<>.getRow ]",
                     exception.what());
    }
    try {
        sheet.get(0, 0);
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ("Array<>::get()\narray is empty\n\t[ korvane::utility::Array<>.get ]",
                     exception.what());
    }
    // Columns of no width still have rows, each of no elements.
    Sheet<int> narrow(0, 3);
    // getRow depends on the row count, not on the element count, so 0x3 does not throw. Row 2
    // starts at offset 2 * 0, the start of the memory.
    EXPECT_EQ(narrow.getMemory(), narrow.getRow(2));
}

TEST(Sheet, CloneAndAssignmentCopyEverything) {
    Sheet<int> sheet(3, 2);
    fillCounting(sheet);
    const std::unique_ptr<Sheet<int>> clone = sheet.clone();
    // Clearing the source after cloning shows that the clone has memory of its own.
    sheet.zeroElements();
    EXPECT_EQ(3, clone->getWidth());
    EXPECT_EQ(2, clone->getHeight());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), contentsOf(*clone));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0}), contentsOf(sheet));

    Sheet<int> assigned(1, 1);
    // The target starts as 1x1, so the assignment has to take over the size as well as the
    // elements.
    assigned = *clone;
    EXPECT_EQ(3, assigned.getWidth());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), contentsOf(assigned));
}

// Element type whose constructor throws std::bad_alloc on demand, which imitates running out of
// memory. The flag is static because the sheet creates the elements itself and a test cannot reach
// them beforehand.
struct Fragile {
    static inline bool isFailing = false;

    Fragile() {
        if (isFailing) {
            throw std::bad_alloc();
        }
    }
};

TEST(Sheet, CloneWithoutMemoryThrowsItsText) {
    // The source sheet has to exist before the flag is set, or its own construction would throw.
    const Sheet<Fragile> sheet(2, 2);
    Fragile::isFailing = true;
    try {
        sheet.clone();
        // FAIL returns from the test, so the flag is reset before it here and again in the
        // handler.
        Fragile::isFailing = false;
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        Fragile::isFailing = false;
        EXPECT_STREQ("Sheet<>::clone()\ncouldnt get memory\n\t[ korvane::utility::Sheet<>.clone ]",
                     exception.what());
    }
}

}  // namespace
}  // namespace korvane::utility
