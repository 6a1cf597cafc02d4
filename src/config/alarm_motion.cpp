// The motion grid: watched cells as pixel rectangles, cells grouped into
// rectangles, and the rectangle tests of the motion evaluation.
#include <cmath>
#include <cstring>

#include "camcore/config.h"
#include "diag/log.h"

namespace {

// Cell (r, c) of a grid of `columns` columns is watched when its character
// is "1"; the string is read only up to its end and its field.
bool Watched(const char* blocks, size_t len, int columns, int r, int c) {
    // Cells lie row by row: with 22 columns, row 1 and column 3 is character 25. A string shorter
    // than the grid leaves the remaining cells unwatched.
    const size_t at = static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
    return at < len && blocks[at] == '1';
}

// Converting a float outside the int range is undefined in C++, so the limits are tested first.
// The upper constant rounds to 2^31 as a float, which is why the test is >= and not >.
int32_t Saturate(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

// Fills cells by grid position, not packed: unwatched cells stay zeroed with valid 0. The result
// counts the watched cells, including those beyond length, so it can exceed the number of
// rectangles written.
extern "C" int get_md_blocks_position(int width, int height, int columns, int rows, const char* blocks,
                                      MdBlockPosition* cells, int length) {
    if (blocks == nullptr || cells == nullptr || rows < 1 || length < 0) return 0;
    memset(cells, 0, static_cast<size_t>(length) * sizeof *cells);
    if (columns < 1) return 0;
    const int cols = columns < MD_MAX_COLUMNS ? columns : MD_MAX_COLUMNS;
    const int rws = rows < MD_MAX_ROWS ? rows : MD_MAX_ROWS;
    const size_t len = strnlen(blocks, MD_BLOCK_CONFIG_SIZE);
    int found = 0;
    for (int r = 0; r < rws; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (!Watched(blocks, len, cols, r, c)) continue;
            ++found;
            const int at = r * cols + c;
            if (at >= length) continue;  // the caller's array ends first
            MdBlockPosition& p = cells[at];
            p.valid = 1;
            // The right edge uses the same formula as the left edge of the next column, so
            // neighbours meet without a gap. With width 704 and 22 columns, column 1 runs from 32
            // to 64.
            p.left = Saturate(static_cast<float>(c) * static_cast<float>(width) / static_cast<float>(columns));
            p.top = Saturate(static_cast<float>(r) * static_cast<float>(height) / static_cast<float>(rows));
            p.right = Saturate(static_cast<float>(c + 1) * static_cast<float>(width) / static_cast<float>(columns));
            p.bottom = Saturate(static_cast<float>(r + 1) * static_cast<float>(height) / static_cast<float>(rows));
        }
    }
    return found;
}

// Takes the first free watched cell in reading order, grows it right as far as it can, then down.
// Bounds are inclusive cell indexes, and the return value is the number of groups stored, at most
// max_groups.
extern "C" int get_md_goups(int columns, int rows, const char* blocks, MdGroup* groups, int max_groups) {
    if (blocks == nullptr || groups == nullptr || rows < 1 || columns < 1 || max_groups < 1) return 0;
    const int cols = columns < MD_MAX_COLUMNS ? columns : MD_MAX_COLUMNS;
    const int rws = rows < MD_MAX_ROWS ? rows : MD_MAX_ROWS;
    const size_t len = strnlen(blocks, MD_BLOCK_CONFIG_SIZE);
    bool taken[MD_MAX_ROWS][MD_MAX_COLUMNS] = {};
    const auto free_cell = [&](int r, int c) { return !taken[r][c] && Watched(blocks, len, cols, r, c); };
    int n = 0;
    for (int r = 0; r < rws && n < max_groups; ++r) {
        for (int c = 0; c < cols && n < max_groups; ++c) {
            if (!free_cell(r, c)) continue;
            int right = c;
            taken[r][c] = true;
            while (right + 1 < cols && free_cell(r, right + 1)) taken[r][++right] = true;
            int bottom = r;
            for (;;) {
                if (bottom + 1 >= rws) break;
                bool whole = true;
                // The next row joins only if it is free and watched across the full width found in
                // the first row. Otherwise its cells are left to start later groups.
                for (int k = c; k <= right && whole; ++k) whole = free_cell(bottom + 1, k);
                if (!whole) break;
                ++bottom;
                for (int k = c; k <= right; ++k) taken[bottom][k] = true;
            }
            CAM_INFO("Group %d: [%d %d %d %d]\n", n, c, r, right, bottom);
            groups[n++] = {c, r, right, bottom};
        }
    }
    if (n != 1) return n;

    // One group: split it so that the evaluation sees parts of it.
    const MdGroup g = groups[0];
    // Halves round down and the last part takes the remainder: columns 0 to 4 give w = 2, so the
    // parts are 0 to 1 and 2 to 4. A group one cell wide or high is split in the other direction
    // only.
    int w = g.right - g.left + 1;
    int h = g.bottom - g.top + 1;
    int across = 1, down = 1;
    if (w > 1) {
        w /= 2;
        across = 2;
        if (h > 1) {
            h /= 2;
            down = 2;
        }
    } else if (h > 1) {
        h /= 2;
        down = 2;
    }
    // Parts that do not fit the caller's array leave the group whole.
    if (across * down == 1 || across * down > max_groups) return 1;
    CAM_INFO("step %d %d\n", w, h);
    int k = 0;
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            MdGroup p = {g.left + i * w, g.top + j * h, g.left + (i + 1) * w - 1, g.top + (j + 1) * h - 1};
            if (i == across - 1) {
                p.right = g.right;
                CAM_INFO("right %d\n", p.right);
            }
            if (j == down - 1) {
                p.bottom = g.bottom;
                CAM_INFO("botton %d\n", p.bottom);
            }
            CAM_INFO("(%d %d) : [%d %d %d %d]\n", i, j, p.left, p.top, p.right, p.bottom);
            // The first part overwrites groups[0], which is why the bounds come from the copy g.
            groups[k++] = p;
        }
    }
    return k;
}

// Swaps the two values when needed so that *a <= *b; with a null pointer nothing changes.
extern "C" void get_order_value(int* a, int* b) {
    if (a == nullptr || b == nullptr || *a <= *b) return;
    const int t = *a;
    *a = *b;
    *b = t;
}

// Corners may come in either order, and bounds are inclusive: x ranges 0 to 4 and 4 to 8 count as
// crossing if the y ranges meet too.
extern "C" int IsRectsCross(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
    get_order_value(&x0, &x1);
    get_order_value(&y0, &y1);
    get_order_value(&x2, &x3);
    get_order_value(&y2, &y3);
    return x0 <= x3 && x2 <= x1 && y0 <= y3 && y2 <= y1 ? 1 : 0;
}

// The line runs from a to b at height y. Touching an edge or lying wholly inside the rectangle
// also counts.
extern "C" int IsHorizontalLineCrossRect(int x0, int y0, int x1, int y1, int a, int b, int y) {
    get_order_value(&x0, &x1);
    get_order_value(&y0, &y1);
    get_order_value(&a, &b);
    return y >= y0 && y <= y1 && a <= x1 && b >= x0 ? 1 : 0;
}
