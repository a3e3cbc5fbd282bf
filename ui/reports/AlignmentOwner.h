// What the sector-alignment dialog needs of the window that opens it: a place
// to put the chosen option. The main dialog implements it, so this library
// does not depend on the main dialog's.
#pragma once

class AlignmentOwner {
public:
    // option: the index of the dialog's alignment box (0 "All Other OS",
    // 1 "Win XP OS").
    virtual void SetAlignmentOption(int option) = 0;

protected:
    ~AlignmentOwner() = default;
};
