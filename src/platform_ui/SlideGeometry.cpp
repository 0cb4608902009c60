/*
 * Works out which block of a picture to copy into a pane, where it lands and which background
 * strips surround it. Each dimension is handled by itself: it is centred when the picture fits and
 * slid by the clamped offset when it does not. A limit then cuts the finished block down.
 */
#include "platform_ui/SlideGeometry.hpp"

#include <algorithm>

namespace lumicorder2::platform_ui {
namespace {

void addStrip(std::vector<SlideGeometry::Rect>& strips, SlideGeometry::Rect strip) {
    // Drops empty strips, such as those beside a picture exactly as wide as the pane.
    if (strip.getWidth() > 0 && strip.getHeight() > 0) {
        strips.push_back(strip);
    }
}

}  // namespace

bool SlideGeometry::isSlideable(int pictureWidth, int pictureHeight, int paneWidth,
                                int paneHeight) noexcept {
    return paneWidth < pictureWidth || paneHeight < pictureHeight;
}

SlideGeometry::Plan SlideGeometry::plan(int pictureWidth, int pictureHeight, int paneWidth,
                                        int paneHeight, Offset& offset, const Rect* limit) {
    const int iw = std::max(pictureWidth, 0);
    const int ih = std::max(pictureHeight, 0);
    const int w = std::max(paneWidth, 0);
    const int h = std::max(paneHeight, 0);

    Plan result{};
    result.copyWidth = std::min(iw, w);
    result.copyHeight = std::min(ih, h);
    // A picture 100 wide in a pane of 301 starts at 201 / 2 = 100, leaving 100 on the left and 101
    // on the right.
    result.destinationX = w >= iw ? (w - iw) / 2 : 0;
    result.destinationY = h >= ih ? (h - ih) / 2 : 0;
    const int dx = result.destinationX;
    const int dy = result.destinationY;

    if (limit == nullptr) {
        if (iw <= w) {
            addStrip(result.strips, {0, dy, dx, dy + result.copyHeight});
            addStrip(result.strips, {dx + iw, dy, w, dy + result.copyHeight});
        }
        if (ih <= h) {
            // The top and bottom strips span the whole pane width and so cover the corners; the
            // side strips are only as high as the copied block, so nothing is filled twice.
            addStrip(result.strips, {0, 0, w, dy});
            addStrip(result.strips, {0, dy + ih, w, h});
        }
    }

    if (iw > w) {
        // A picture 500 wide in a pane of 200 allows offsets from -300 to 0; -350 becomes -300 and
        // the source starts at 300. The enclosing test keeps the clamp's lower bound below its
        // upper one.
        offset.x = std::clamp(offset.x, w - iw, 0);
        result.sourceX = -offset.x;
    }
    if (ih > h) {
        offset.y = std::clamp(offset.y, h - ih, 0);
        result.sourceY = -offset.y;
    }

    if (limit != nullptr) {
        // Only the part of the limit inside the visible block: the block's origin moves by as
        // much as the limit starts after it, and the block shrinks by the same amount.
        const int sx = std::max(limit->left, result.sourceX);
        const int sy = std::max(limit->top, result.sourceY);
        result.destinationX += sx - result.sourceX;
        result.destinationY += sy - result.sourceY;
        // A limit outside the visible block gives a width or height of 0 or less, which hasBlock
        // reports as nothing to copy.
        result.copyWidth = std::min(limit->right - sx, result.copyWidth - (sx - result.sourceX));
        result.copyHeight = std::min(limit->bottom - sy, result.copyHeight - (sy - result.sourceY));
        result.sourceX = sx;
        result.sourceY = sy;
    }
    return result;
}

}  // namespace lumicorder2::platform_ui
