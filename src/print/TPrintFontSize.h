#pragma once

// The four font sizes of print-job mode; each has a point size and a column count.
enum TPrintFontSize
{
    pfs08,
    pfs10,
    pfs12,
    pfs14
};
