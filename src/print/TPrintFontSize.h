#pragma once

// The four font sizes of print-job mode; each has a point size and a column count.
enum TPrintFontSize
{
    pfs08,
    pfs10,
    pfs12,
    pfs14
};

// Any point size but 10, 12 and 14 is the smallest size.
constexpr TPrintFontSize PointsToFontSize(int points)
{
    switch (points) {
    case 10:
        return pfs10;
    case 12:
        return pfs12;
    case 14:
        return pfs14;
    default:
        return pfs08;
    }
}

constexpr int FontSizeToPoints(TPrintFontSize size)
{
    switch (size) {
    case pfs10:
        return 10;
    case pfs12:
        return 12;
    case pfs14:
        return 14;
    default:
        return 8;
    }
}

// The characters of one line on the receipt's paper at each size.
constexpr int FontSizeColumns(TPrintFontSize size)
{
    switch (size) {
    case pfs10:
        return 33;
    case pfs12:
        return 28;
    case pfs14:
        return 24;
    default:
        return 40;
    }
}
