#pragma once

#include "print/TDescriptorOutput.h"

#include <memory>

// A file, or a device or file path that a port names as it is (LPT1's /dev/lp0 among
// them): a file is created or emptied, a missing path under /dev is an error rather than a
// new file among the devices.
class TFileOutput : public TDescriptorOutput
{
public:
    enum Place
    {
        AsGiven,
        // A file of the data folder (FILE.TXT): another user's symbolic link in its place is
        // never followed.
        InDataFolder
    };

    // name is what messages call the output: its port. lineSpeed: a serial line's speed in
    // bits per second, 0 to leave it as it is. Raises AppError with a line for the operator
    // (the path and why, or the refused link) when it does not open.
    static std::unique_ptr<TDirectOutput> Open(const QString& path, const QString& name,
                                               Place place, int lineSpeed = 0);

private:
    using TDescriptorOutput::TDescriptorOutput;
};
