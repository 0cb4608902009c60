#pragma once

#include <vector>

namespace lumicorder2::platform_ui {

/// Where the image pane draws its picture: a picture smaller than the pane is centred on the
/// background (halving rounds down) with background strips around it; in a dimension where the
/// picture is larger than the pane it is slid by an offset, the position of the picture's
/// top-left corner relative to the pane's, kept within [pane size - picture size, 0]. Plain
/// functions; any thread.
class SlideGeometry {
public:
    /// A rectangle from (left, top) up to, not including, (right, bottom).
    struct Rect {
        int left;
        int top;
        int right;
        int bottom;

        int getWidth() const noexcept { return right - left; }

        int getHeight() const noexcept { return bottom - top; }

        bool operator==(const Rect&) const = default;
    };

    /// The offset in either dimension.
    struct Offset {
        int x;
        int y;

        bool operator==(const Offset&) const = default;
    };

    /// The copy of a block of the picture into the pane, and the background strips to fill.
    struct Plan {
        int sourceX;
        int sourceY;
        int destinationX;
        int destinationY;
        int copyWidth;
        int copyHeight;
        /// Non-empty strips only; none when the plan is limited to a part of the picture.
        std::vector<Rect> strips;

        bool hasBlock() const noexcept { return copyWidth > 0 && copyHeight > 0; }
    };

    /// Whether the picture is wider or taller than the pane, so that it can be slid.
    static bool isSlideable(int pictureWidth, int pictureHeight, int paneWidth,
                            int paneHeight) noexcept;

    /// The plan for drawing the picture into the pane, clamping the offset in the dimensions
    /// where the picture is larger than the pane (the clamped offset is stored back). With a
    /// limit (a rectangle in picture coordinates, such as one row) only the visible part of the
    /// limit is copied and no strips are given.
    static Plan plan(int pictureWidth, int pictureHeight, int paneWidth, int paneHeight,
                     Offset& offset, const Rect* limit = nullptr);

    SlideGeometry() = delete;
};

}  // namespace lumicorder2::platform_ui
